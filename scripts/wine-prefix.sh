#!/usr/bin/env bash
# Makes the 32-bit Wine prefix the tests run in, once. The two registry
# values keep tests from stalling: no window manager means Managed=N, and a
# crash must exit instead of opening a debugger window nobody can see.
# Wine's own fonts (Marlett draws the title-bar buttons, Tahoma the dialogs)
# come from Debian's fonts-wine, in a folder this Wine does not search: each
# prefix gets a copy in its Fonts folder, also one made before. Marlett is
# copied last, so its presence means the copy is whole.
set -euo pipefail
PREFIX="$1"
READY="$PREFIX/.horalux-ready"
WINE_FONTS=/usr/share/wine/fonts
FONTS="$PREFIX/drive_c/windows/Fonts"
have_fonts() { [ ! -f "$WINE_FONTS/marlett.ttf" ] || [ -f "$FONTS/marlett.ttf" ]; }
copy_fonts() {
  have_fonts && return 0
  local f
  mkdir -p "$FONTS"
  for f in "$WINE_FONTS"/*; do
    [ "${f##*/}" = marlett.ttf ] && continue
    cp "$f" "$FONTS/.${f##*/}.tmp" && mv -f "$FONTS/.${f##*/}.tmp" "$FONTS/${f##*/}"
  done
  cp "$WINE_FONTS/marlett.ttf" "$FONTS/.marlett.ttf.tmp" && mv -f "$FONTS/.marlett.ttf.tmp" "$FONTS/marlett.ttf"
}
[ -f "$READY" ] && have_fonts && exit 0
mkdir -p "$(dirname "$PREFIX")"
exec 9>"$PREFIX.lock"
flock 9
if [ -f "$READY" ]; then
  copy_fonts
  exit 0
fi
export WINEPREFIX="$PREFIX" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
wineboot -i </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
wineserver -w
copy_fonts
touch "$READY"

#!/usr/bin/env bash
# Makes the 32-bit Wine prefix the tests run in, once. The two registry
# values keep tests from stalling: no window manager means Managed=N, and a
# crash must exit instead of opening a debugger window nobody can see.
set -euo pipefail
PREFIX="$1"
READY="$PREFIX/.horalux-ready"
[ -f "$READY" ] && exit 0
mkdir -p "$(dirname "$PREFIX")"
exec 9>"$PREFIX.lock"
flock 9
[ -f "$READY" ] && exit 0
export WINEPREFIX="$PREFIX" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
wineboot -i </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
wineserver -w
touch "$READY"

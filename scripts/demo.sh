#!/usr/bin/env bash
# Runs the clock app (build/win32/bin/clockapp.exe) under Wine. On a desktop
# (a reachable $DISPLAY) it opens a real window and runs until it is closed.
# Without a display it runs inside Xvfb for a few seconds, saves a PNG
# screenshot of the running clock and prints its path.
#   scripts/demo.sh [clockapp options, e.g. --alarm 07:30:00 --face FILE
#                    --form 1 --design 0,0 --caption "Tea at four"]
# A relative file name given to --face, --sound or --assets that exists here
# is made absolute (Wine reaches it through drive Z:), since the app runs in
# another folder.
# HORALUX_SCREENSHOT sets the screenshot's path (default build/clock-screenshot.png),
# HORALUX_DEMO_SECONDS how long the Xvfb run lasts (default 4).
# The app checks every option first: a bad one is a usage error, exit 2, with
# the reason; --help prints the app's options and exits 0.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${HORALUX_BUILD:-$ROOT/build}"
BIN="$BUILD/win32/bin"
RUN="$BUILD/win32/wine-run.sh"
[ -x "$BIN/clockapp.exe" ] || { echo "no $BIN/clockapp.exe: run ./horalux build first" >&2; exit 1; }

args=()
while [ $# -gt 0 ]; do
  args+=("$1")
  case "$1" in
    --face | --sound | --assets)
      if [ $# -gt 1 ]; then
        shift
        if [ -e "$1" ] && [ "${1#/}" = "$1" ]; then args+=("$PWD/$1"); else args+=("$1"); fi
      fi ;;
  esac
  shift
done
set -- ${args[@]+"${args[@]}"}
help=0
for a in "$@"; do case "$a" in --help | -h) help=1 ;; esac; done

# Wine reads the command line in the locale's character set: outside a UTF-8
# locale a terminal's UTF-8 caption would arrive as other characters.
case "$(locale charmap 2>/dev/null)" in
  UTF-8) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac

if [ "$help" = 1 ]; then
  echo "./horalux demo [options]: the clock app under Wine; without a display a screenshot"
  echo "(HORALUX_SCREENSHOT: its path, HORALUX_DEMO_SECONDS: how long the clock runs)."
  cd "$BIN"
  exec "$RUN" clockapp.exe "$@"
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
  echo "[demo] clock window on $DISPLAY (close it to end)"
  cd "$BIN"
  HORALUX_DISPLAY="$DISPLAY" exec "$RUN" clockapp.exe "$@"
fi

shot="${HORALUX_SCREENSHOT:-$BUILD/clock-screenshot.png}"
mkdir -p "$(dirname "$shot")"
shot="$(cd "$(dirname "$shot")" && pwd)/$(basename "$shot")"
rm -f "$shot"
echo "[demo] no display: running the clock in Xvfb for ${HORALUX_DEMO_SECONDS:-4} s"
# An Xvfb display and a wineserver of our own, the server ended before the
# display goes.
# shellcheck source=scripts/wine-session.sh
. "$ROOT/scripts/wine-session.sh"
wine_session_start "$BUILD/win32/wineprefix"
# The app writes the screenshot into its working folder (Wine maps it).
status=0
(cd "$(dirname "$shot")" &&
  "$RUN" "$BIN/clockapp.exe" --seconds "${HORALUX_DEMO_SECONDS:-4}" \
    --screenshot "$(basename "$shot")" "$@") || status=$?
wine_session_stop
[ "$status" = 2 ] && exit 2  # a usage error: the app said why
[ "$status" = 0 ] && [ -s "$shot" ] || { echo "[demo] no screenshot was written" >&2; exit 1; }
echo "[demo] screenshot: $shot"

# Sourced by the entry script: an Xvfb display of our own and a warm,
# persistent wineserver for the Wine tests, torn down at exit.
# Without the persistent server, the first test's wineserver holds ctest's
# output pipe and every test waits for it.

wine_session_start() {
  local prefix="$1"
  "$ROOT/scripts/wine-prefix.sh" "$prefix"
  local n
  for n in $(seq 91 150); do
    [ -e "/tmp/.X$n-lock" ] && continue
    [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    HORALUX_XVFB_PID=$!
    local i
    for i in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$HORALUX_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$HORALUX_XVFB_PID" 2>/dev/null; then
      export HORALUX_DISPLAY=":$n"
      break
    fi
    HORALUX_XVFB_PID=""
  done
  [ -n "${HORALUX_DISPLAY:-}" ] || { echo "no free X display for Xvfb" >&2; return 1; }
  export HORALUX_WINEPREFIX="$prefix"
  (export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all DISPLAY="$HORALUX_DISPLAY"
   wineserver -p </dev/null >/dev/null 2>&1
   wine cmd /c exit </dev/null >/dev/null 2>&1 || true)
  trap wine_session_stop EXIT
}

wine_session_stop() {
  if [ -n "${HORALUX_WINEPREFIX:-}" ]; then
    WINEPREFIX="$HORALUX_WINEPREFIX" wineserver -k </dev/null >/dev/null 2>&1 || true
  fi
  if [ -n "${HORALUX_XVFB_PID:-}" ]; then
    kill "$HORALUX_XVFB_PID" 2>/dev/null || true
    wait "$HORALUX_XVFB_PID" 2>/dev/null || true
    HORALUX_XVFB_PID=""
  fi
}

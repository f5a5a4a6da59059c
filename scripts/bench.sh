#!/usr/bin/env bash
# Runs every benchmark: native Google Benchmark programs, then the Wine ones.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${HORALUX_BUILD:-$ROOT/build}"
for b in "$BUILD"/native/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== ${b##*/}"
  "$b" "$@"
done
shopt -s nullglob
wine_benches=("$BUILD"/win32/bin/winebench_*.exe)
if [ ${#wine_benches[@]} -gt 0 ]; then
  . "$ROOT/scripts/wine-session.sh"
  wine_session_start "$BUILD/win32/wineprefix"
  for b in "${wine_benches[@]}"; do
    echo "== ${b##*/}"
    (cd "$BUILD/win32/bin" && "$BUILD/win32/wine-run.sh" "$b")
  done
  wine_session_stop
fi

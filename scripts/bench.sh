#!/usr/bin/env bash
# Runs every benchmark: native Google Benchmark programs, then the Wine ones.
# Arguments go to the native programs (e.g. --benchmark_filter=Pi).
# Each program's figures come as one table, counters in columns of their own.
# The machine's description is shown once, at the top; Google Benchmark's
# "Library was built as DEBUG" warning is about Debian's build of the
# benchmark library itself, not about HORALUX (built with optimisation), and
# is shown once as a note.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${HORALUX_BUILD:-$ROOT/build}"
status=0
context_shown=0
debug_library=0
err="$(mktemp)"
trap 'rm -f "$err"' EXIT
for b in "$BUILD"/native/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== ${b##*/}"
  "$b" --benchmark_counters_tabular=true "$@" 2>"$err" || status=1
  grep -q 'Library was built as DEBUG' "$err" && debug_library=1
  if [ "$context_shown" = 0 ]; then
    # Run on, CPU caches, load average: the same for every program.
    sed -n '/^Run on/,/^Load Average/p' "$err" >"$err.context"
    context_shown=1
  fi
  # Whatever else a program says on stderr is its own: shown as it is.
  sed -e '/^[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]T/d' -e '/^Running /d' -e '/^Run on/,/^Load Average/d' \
      -e '/Library was built as DEBUG/d' "$err" >&2
done
if [ -s "$err.context" ]; then
  echo "== machine"
  cat "$err.context"
fi
rm -f "$err.context"
if [ "$debug_library" = 1 ]; then
  echo "note: Debian's libbenchmark calls itself a DEBUG build; that is the benchmark library," \
       "not HORALUX, which is built with optimisation (RelWithDebInfo)."
fi
shopt -s nullglob
wine_benches=("$BUILD"/win32/bin/winebench_*.exe)
if [ ${#wine_benches[@]} -gt 0 ]; then
  # shellcheck source=scripts/wine-session.sh
  . "$ROOT/scripts/wine-session.sh"
  wine_session_start "$BUILD/win32/wineprefix"
  for b in "${wine_benches[@]}"; do
    echo "== ${b##*/} (under Wine)"
    (cd "$BUILD/win32/bin" && "$BUILD/win32/wine-run.sh" "$b") || status=1
  done
  wine_session_stop
fi
exit $status

#!/usr/bin/env bash
# Builds the fuzz configuration (clang, libFuzzer, ASan+UBSan) and runs every
# fuzz target for a bounded time on its seed corpus. Any finding fails.
#   scripts/fuzz.sh [seconds-per-target]
# HORALUX_FUZZ_SEED fixes libFuzzer's seed, so that the test command's short
# runs explore the same inputs every time; unset, each run explores anew.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${HORALUX_BUILD:-$ROOT/build}"
SECONDS_EACH="${1:-30}"
DIR="$BUILD/fuzz"
# shellcheck source=scripts/configure.sh
. "$ROOT/scripts/configure.sh"
CC=clang CXX=clang++ configure_build "$ROOT" "$DIR" -DHORALUX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHORALUX_DEPS_DIR="$BUILD/deps"
cmake --build "$DIR" -j"${HORALUX_JOBS:-$(nproc)}" >/dev/null
status=0
found=0
for target in "$DIR"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  found=1
  name="${target##*/fuzz_}"
  corpus="$DIR/corpus/$name"
  mkdir -p "$corpus"
  if [ -x "$DIR/fuzz/seeds_$name" ]; then "$DIR/fuzz/seeds_$name" "$corpus" >/dev/null; fi
  echo "[fuzz] $name for ${SECONDS_EACH}s ($(ls "$corpus" | wc -l) inputs in the corpus)"
  seed=()
  [ -n "${HORALUX_FUZZ_SEED:-}" ] && seed=(-seed="$HORALUX_FUZZ_SEED")
  if ! (cd "$DIR" && "$target" "${seed[@]}" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2560 \
        -print_final_stats=0 "$corpus" >"$DIR/fuzz-$name.log" 2>&1); then
    echo "[fuzz] $name FOUND A FAULT; see $DIR/fuzz-$name.log"
    tail -40 "$DIR/fuzz-$name.log"
    status=1
  fi
done
# A build without targets would pass without fuzzing anything.
[ "$found" = 1 ] || { echo "[fuzz] no fuzz targets were built" >&2; status=1; }
exit $status

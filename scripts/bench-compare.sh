#!/usr/bin/env bash
# Times this tree's image loaders against an older tree's in one run: the
# native Pi and JPEG benches, built in both trees from this tree's bench and
# fixture sources, run in turn round by round; then the Wine bench with this
# tree's HORALUX.hpi and the older one's side by side in one process.
#   scripts/bench-compare.sh BASE_TREE [rounds]
# BASE_TREE is a checkout (a git worktree) of the older commit with its
# build/deps in place; its bench/ and tests/fixtures/ are overwritten.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BASE="$(cd "${1:?usage: scripts/bench-compare.sh BASE_TREE [rounds]}" && pwd)"
ROUNDS="${2:-3}"
JOBS="${HORALUX_JOBS:-6}"
OUT="$(mktemp -d /tmp/horalux-bench-compare.XXXXXX)"

# shellcheck source=scripts/configure.sh
. "$ROOT/scripts/configure.sh"

cp -r "$ROOT/bench/." "$BASE/bench/"
cp -r "$ROOT/tests/fixtures/." "$BASE/tests/fixtures/"
for tree in "$ROOT" "$BASE"; do
  configure_kind "$tree" "$tree/build" native
  configure_kind "$tree" "$tree/build" win32
  echo "[bench-compare] building in $tree"
  cmake --build "$tree/build/native" -j"$JOBS" --target bench_pi bench_jpeg >/dev/null
  cmake --build "$tree/build/win32" -j"$JOBS" --target HORALUX >/dev/null
done
cmake --build "$ROOT/build/win32" -j"$JOBS" --target winebench_image_load >/dev/null

for round in $(seq "$ROUNDS"); do
  for side in new base; do
    tree="$ROOT"; [ "$side" = base ] && tree="$BASE"
    for bench in pi jpeg; do
      "$tree/build/native/bench/bench_$bench" --benchmark_format=json \
        --benchmark_out="$OUT/$bench-$side-$round.json" --benchmark_out_format=json >/dev/null
    done
  done
done
python3 - "$OUT" <<'EOF'
import glob, json, os, statistics, sys
out = sys.argv[1]
def load(bench, side):
    runs = {}
    for path in sorted(glob.glob(os.path.join(out, f"{bench}-{side}-*.json"))):
        for b in json.load(open(path))["benchmarks"]:
            runs.setdefault(b["name"], []).append(b["real_time"])
    return {k: statistics.median(v) for k, v in runs.items()}
for bench, unit in (("pi", "Mpixel"), ("jpeg", "Mpixel/s")):
    new, base = load(bench, "new"), load(bench, "base")
    print(f"native bench_{bench}, median ms of each side's rounds")
    print(f"  {'benchmark':58} {'new ms':>9} {'base ms':>9} {'speedup':>8}")
    for name, t in new.items():
        b = base.get(name)
        ratio = f"{b / t:7.2f}x" if b else "       -"
        print(f"  {name:58} {t:9.2f} {b if b else float('nan'):9.2f} {ratio}")
    for kind in ("0/0", "1/0"):
        load_ms, bare = new.get(f"BM_JpegLoadIntoView/{kind}"), new.get(f"BM_LibjpegPlainDecode/{kind}")
        if load_ms and bare:
            print(f"  JpegLoadIntoView / bare libjpeg ({'progressive' if kind == '1/0' else 'photo'}): "
                  f"{load_ms / bare:.3f}")
EOF

cp "$BASE/build/win32/bin/HORALUX.hpi" "$ROOT/build/win32/bin/HORALUX-base.hpi"
# shellcheck source=scripts/wine-session.sh
. "$ROOT/scripts/wine-session.sh"
wine_session_start "$ROOT/build/win32/wineprefix"
echo "Wine: winebench_image_load, HORALUX.hpi against $BASE's"
(cd "$ROOT/build/win32/bin" && "$ROOT/build/win32/wine-run.sh" ./winebench_image_load.exe HORALUX-base.hpi 7) || true
wine_session_stop
rm -rf "$OUT"

#!/usr/bin/env bash
# The native horalux-decode must leave exactly the bytes HORALUX.hpi leaves
# under Wine: screen memory, palette buffer and status, case by case.
#   scripts/crosscheck-decode.sh DECODE_DUMP_EXE WINE_RUN NATIVE_TOOL
set -uo pipefail
dump="$1" wine_run="$2" tool="$3"
if [ ! -x "$tool" ]; then
  echo "no native horalux-decode at $tool (build the native configuration first)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$wine_run" "$dump" .) || { echo "decode_dump failed"; exit 1; }
passed=0 failed=0
while read -r name status input args; do
  # --always-write: the screen as the loader left it, whatever its status,
  # as the DLL leaves a host screen. The tool reports the status on stderr.
  # shellcheck disable=SC2086
  out="$(cd "$work" && "$tool" "$input" $args --always-write --raw "$name.native.raw" \
           --palette-out "$name.native.pal" 2>&1 >/dev/null)"
  problem=""
  case "$out" in *"(status $status: "*) ;; *) problem="status: DLL $status, tool: ${out%%$'\n'*}" ;; esac
  cmp -s "$work/$name.dll.raw" "$work/$name.native.raw" || problem="$problem screen bytes differ"
  cmp -s "$work/$name.dll.pal" "$work/$name.native.pal" || problem="$problem palette buffer differs"
  if [ -z "$problem" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name ($input $args):$problem"
  fi
done < "$work/manifest.txt"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ] && [ "$passed" -gt 0 ]

#!/usr/bin/env bash
# Every file horalux-encode writes must load through HORALUX.hpi's
# _PiLoad@16 under Wine to the pixels the native decoder shows, and exact
# inputs to their own pixels.
#   scripts/crosscheck-encode.sh ENCODE_CHECK_EXE WINE_RUN NATIVE_BIN_DIR
set -uo pipefail
check="$1" wine_run="$2" bin="$3"
if [ ! -x "$bin/horalux-encode" ] || [ ! -x "$bin/horalux-decode" ]; then
  echo "no native horalux-encode/horalux-decode in $bin (build the native configuration first)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$wine_run" "$check" inputs .) || { echo "encode_check inputs failed"; exit 1; }
status=0
while read -r name input size options; do
  # shellcheck disable=SC2086
  if ! (cd "$work" && "$bin/horalux-encode" "$input" -o "$name.pi" $options >/dev/null); then
    echo "FAIL $name: horalux-encode $input $options failed"; status=1; continue
  fi
  (cd "$work" && "$bin/horalux-decode" "$name.pi" --screen "$size" --flags 1 --raw "$name.native.raw" >/dev/null) ||
    { echo "FAIL $name: horalux-decode failed"; status=1; }
done < "$work/manifest.txt"
(cd "$work" && "$wine_run" "$check" load .) || status=1
passed=0
while read -r name input size options; do
  if cmp -s "$work/$name.dll.raw" "$work/$name.native.raw"; then
    passed=$((passed + 1))
  else
    echo "FAIL $name: the DLL's screen differs from the native decoder's"; status=1
  fi
done < "$work/manifest.txt"
echo "$passed files loaded alike"
exit $status

#!/usr/bin/env bash
# The native horalux-decode against Pillow on the BMP layouts the tests'
# writer makes: each file drawn whole must be drawn as Pillow draws it, each
# refusal must be a documented one, named in the tool's message.
#   scripts/crosscheck-bmp.sh BMP_LAYOUT_DUMP_EXE WINE_RUN NATIVE_TOOL
set -uo pipefail
dump="$1" wine_run="$2" tool="$3"
if [ ! -x "$tool" ]; then
  echo "no native horalux-decode at $tool (build the native configuration first)"
  exit 77
fi
if ! /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
  echo "no Pillow for python3 (./horalux setup installs python3-pil)"
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$wine_run" "$dump" .) || { echo "bmp_layout_dump failed"; exit 1; }
/usr/bin/python3 "$(dirname "$0")/../tests/crosscheck/bmp_against_pillow.py" "$work" "$tool"

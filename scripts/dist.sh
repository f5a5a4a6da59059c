#!/usr/bin/env bash
# Checks the release folder the win32 build makes (build/dist/HORALUX-<version>,
# cmake/HoraluxRelease.cmake) and zips it beside itself.
#   scripts/dist.sh           check, then write build/dist/HORALUX-<version>.zip
#   scripts/dist.sh --check   check only (the test suite runs this)
# The check: the stripped DLL keeps the built DLL's import and export tables
# and its resources (the version block and the dialogs) byte for byte and has
# no debug sections; the folder holds no test programs and no Linux tools.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${HORALUX_BUILD:-$ROOT/build}"
VERSION="$(sed -n 's/^set(HORALUX_VERSION \(.*\))$/\1/p' "$ROOT/cmake/HoraluxRelease.cmake")"
NAME="HORALUX-$VERSION"
DIR="$BUILD/dist/$NAME"
BUILT="$BUILD/win32/bin/HORALUX.hpi"
OBJDUMP="${OBJDUMP:-i686-w64-mingw32-objdump}"

fail() { echo "[dist] $*" >&2; exit 1; }
[ -d "$DIR" ] || fail "no $DIR: run ./horalux build first"
[ -f "$DIR/HORALUX.hpi" ] || fail "no HORALUX.hpi in $DIR"

# Import and export tables as objdump reads them: names, ordinals, addresses.
tables() { "$OBJDUMP" -p "$1" | sed -n '/^The Import Tables/,/^PE File Base Relocations/p'; }
# The resource section's bytes.
resources() { "$OBJDUMP" -s -j .rsrc "$1" | sed '1,/Contents of section/d'; }

[ -n "$(tables "$BUILT")" ] || fail "cannot read the tables of $BUILT"
diff <(tables "$BUILT") <(tables "$DIR/HORALUX.hpi") >/dev/null ||
  fail "the stripped DLL's import or export tables differ from $BUILT"
[ -n "$(resources "$BUILT")" ] || fail "no resources in $BUILT"
diff <(resources "$BUILT") <(resources "$DIR/HORALUX.hpi") >/dev/null ||
  fail "the stripped DLL's resources (version block, dialogs) differ from $BUILT"
if "$OBJDUMP" -h "$DIR/HORALUX.hpi" | grep -q '\.debug_'; then fail "HORALUX.hpi still has debug sections"; fi
for f in "$DIR"/*; do
  case "${f##*/}" in
    HORALUX.hpi | clockapp.exe | README.txt | clock_face.* | clock_digits.bmp | chime.wav | docs) ;;
    *) fail "unexpected in the release: ${f##*/}" ;;
  esac
done
[ -f "$DIR/docs/scripting.md" ] || fail "no docs/scripting.md in the release"
echo "[dist] $DIR checked: tables and resources as built, $(stat -c %s "$DIR/HORALUX.hpi") bytes" \
     "(built: $(stat -c %s "$BUILT"))"
[ "${1:-}" = --check ] && exit 0

zip_file="$BUILD/dist/$NAME.zip"
rm -f "$zip_file"
if command -v zip >/dev/null 2>&1; then
  (cd "$BUILD/dist" && zip -q -r -X "$NAME.zip" "$NAME")
else
  (cd "$BUILD/dist" && python3 -c 'import shutil, sys; shutil.make_archive(sys.argv[1], "zip", ".", sys.argv[1])' "$NAME")
fi
echo "[dist] $zip_file ($(stat -c %s "$zip_file") bytes):"
(cd "$BUILD/dist" && find "$NAME" -type f | sort | while read -r f; do
  printf '  %8d  %s\n' "$(stat -c %s "$f")" "$f"
done)

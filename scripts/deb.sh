#!/usr/bin/env bash
# Packs the Linux tools of the native build as a Debian package,
# horalux-tools_VERSION_ARCH.deb: whatever `cmake --install` installs (the
# tools, their man pages and completions, guides, and the desktop files when
# the build has them), into a staging root, with dependencies from
# dpkg-shlibdeps and the control, copyright and changelog of packaging/debian.
#   scripts/deb.sh [OUTDIR]   (default build/dist)
#
# No maintainer scripts: the loader cache of gdk-pixbuf and the MIME database
# are rebuilt by the file triggers that libgdk-pixbuf-2.0-0 and
# shared-mime-info declare on their folders, when a package puts files into
# them or takes them away.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${HORALUX_BUILD:-$ROOT/build}"
NATIVE="$BUILD/native"
OUT="${1:-$BUILD/dist}"
PACKAGING="$ROOT/packaging/debian"
PACKAGE=horalux-tools

fail() { echo "[deb] $*" >&2; exit 1; }
[ -f "$NATIVE/cmake_install.cmake" ] || fail "no native build in $NATIVE: run ./horalux build first"

umask 022
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debian"
cp "$PACKAGING/control" "$PACKAGING/changelog" "$work/debian/"
stage="$work/debian/$PACKAGE"
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$PACKAGING/changelog" -S Timestamp)}"

DESTDIR="$stage" cmake --install "$NATIVE" --prefix /usr >/dev/null

# What Debian's policy adds to an install: the copyright and the changelog,
# man pages and larger guides compressed (as dh_compress does), and lintian's
# overrides, each with its reason, if any are needed (today lintian finds
# nothing to report, even with --pedantic and --display-info).
doc="$stage/usr/share/doc/$PACKAGE"
install -D -m 644 "$PACKAGING/copyright" "$doc/copyright"
gzip -9n <"$PACKAGING/changelog" >"$doc/changelog.gz"
find "$stage/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +
find "$doc" -type f ! -name copyright ! -name '*.gz' -size +4k -exec gzip -9n {} +
if [ -f "$PACKAGING/lintian-overrides" ]; then
  install -D -m 644 "$PACKAGING/lintian-overrides" "$stage/usr/share/lintian/overrides/$PACKAGE"
fi

is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }
elves=()
while IFS= read -r -d '' f; do
  if is_elf "$f"; then elves+=("$f"); fi
done < <(find "$stage" -type f -print0)
[ "${#elves[@]}" -gt 0 ] || fail "no programs in the install of $NATIVE"
# Stripped as dh_strip does: no symbols, no compiler notes.
strip --remove-section=.comment --remove-section=.note --strip-unneeded "${elves[@]}"

# What the desktop files need to take effect, when the install has them: the
# MIME database for a MIME package, the program a thumbnailer entry runs.
desktop_recommends() {
  if [ -n "$(find "$stage/usr/share/mime/packages" -type f 2>/dev/null)" ]; then echo shared-mime-info; fi
  local entry program
  for entry in "$stage"/usr/share/thumbnailers/*.thumbnailer; do
    [ -f "$entry" ] || continue
    program="$(sed -n 's/^TryExec=//p' "$entry")"
    program="$(command -v "$program")" || fail "$entry runs $program, which is not installed here"
    dpkg-query -S "$program" | sed 's/:.*//'
  done
}
recommends="$(desktop_recommends | sort -u | paste -sd, | sed 's/,/, /g')"

# dpkg-shlibdeps finds the package's root by its DEBIAN folder.
mkdir -p "$stage/DEBIAN"
(cd "$work" &&
  dpkg-shlibdeps -T"debian/$PACKAGE.substvars" "${elves[@]#"$work/"}" &&
  printf 'misc:Depends=\ndesktop:Recommends=%s\n' "$recommends" >>"debian/$PACKAGE.substvars" &&
  dpkg-gencontrol -p"$PACKAGE" -P"debian/$PACKAGE" -T"debian/$PACKAGE.substvars" -f"debian/files")
(cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z |
  xargs -0 md5sum >DEBIAN/md5sums)

version="$(dpkg-parsechangelog -l "$PACKAGING/changelog" -S Version)"
deb="$OUT/${PACKAGE}_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"
mkdir -p "$OUT"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "[deb] $deb ($(stat -c %s "$deb") bytes)"
echo "[deb] Depends: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb --contents "$deb" | awk '$NF !~ /\/$/ { printf "  %8d  %s\n", $3, $NF }'

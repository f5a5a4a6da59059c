#!/usr/bin/env bash
# The Debian package of the Linux tools, as scripts/deb.sh makes it from the
# native build (HORALUX_BUILD): its name, control fields and dependencies, its
# files, lintian's verdict; then unpacked into a scratch root, its tools
# converting a picture there and its man pages shown by man -l; installed and
# removed again by dpkg with a private root and database; and apt's dry run
# of `apt install ./PACKAGE.deb` on this machine. Nothing on the machine
# changes.
# No pipefail: a grep -q that has its answer ends the pipe before its writer does.
set -u
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
. "$ROOT/tests/package/help_options.sh"
PACKAGE=horalux-tools

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
bash "$ROOT/scripts/deb.sh" "$scratch/out" || { echo "FAIL: scripts/deb.sh failed" >&2; exit 1; }
debs=("$scratch"/out/*.deb)
[ "${#debs[@]}" = 1 ] || { echo "FAIL: scripts/deb.sh made [${debs[*]##*/}]" >&2; exit 1; }
deb="${debs[0]}"
version="$(dpkg-parsechangelog -l "$ROOT/packaging/debian/changelog" -S Version)"
arch="$(dpkg --print-architecture)"
[ "$(basename "$deb")" = "${PACKAGE}_${version}_${arch}.deb" ] || fail "package named $(basename "$deb")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$PACKAGE" ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the changelog says $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
depends="$(field Depends)"
[ -n "$depends" ] || fail "no Depends line"
# The package names of Depends, one a line (versions and alternatives apart).
depends_names="$(sed 's/([^)]*)//g; s/[|,]/\n/g' <<<"$depends" | tr -d ' ')"
dpkg-deb --info "$deb" | grep -qE ' md5sums *$' || fail "no md5sums in the control archive"

# Files: the tools in usr/bin, each with its man page and completion, the
# copyright and changelog; all owned by root, nothing writable by others,
# nothing outside /usr.
listing="$(dpkg-deb --contents "$deb")"
files="$(awk '{ print $NF }' <<<"$listing" | sed 's|^\./|/|')"
tools="$(sed -n 's|^/usr/bin/\(.\+\)$|\1|p' <<<"$files")"
[ "$(echo $tools)" = "horalux-decode horalux-encode" ] || fail "usr/bin holds [$(echo $tools)]"
for tool in $tools; do
  for f in /usr/share/man/man1/$tool.1.gz /usr/share/bash-completion/completions/$tool; do
    grep -qxF "$f" <<<"$files" || fail "no $f"
  done
  # A guide is compressed when it is larger than 4 KB.
  grep -qxE "/usr/share/doc/$PACKAGE/$tool\.md(\.gz)?" <<<"$files" || fail "no guide $tool.md"
done
for f in /usr/share/doc/$PACKAGE/copyright /usr/share/doc/$PACKAGE/changelog.gz; do
  grep -qxF "$f" <<<"$files" || fail "no $f"
done
outside="$(grep -v -e '^/$' -e '^/usr/' <<<"$files")"
[ -z "$outside" ] || fail "files outside /usr: $outside"
awk '$2 != "root/root" { print }' <<<"$listing" | grep . && fail "files not owned by root"
awk 'substr($1, 6, 1) == "w" || substr($1, 9, 1) == "w" { print }' <<<"$listing" | grep . &&
  fail "files writable by group or others"

# Unpacked into a scratch root.
root="$scratch/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"

# Dependencies: the package of every library a program or module needs is in
# Depends (dpkg-shlibdeps's work), and nothing points into the build tree.
while IFS= read -r -d '' f; do
  [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  readelf -d "$f" | grep -qE '\((RPATH|RUNPATH)\)' && fail "${f#"$root"} has an RPATH"
  for soname in $(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    owners="$(dpkg-query -S "*/$soname" 2>/dev/null | sed 's/:.*//; s/,/ /g' | tr ' ' '\n' | sed 's/:.*//' | sort -u)"
    found=""
    for p in $owners; do grep -qxF "$p" <<<"$depends_names" && found=$p; done
    [ -n "$found" ] || fail "${f#"$root"} needs $soname (from [$(echo $owners)]), not in Depends: $depends"
  done
done < <(find "$root" -type f -print0)

# The installed tools, from the scratch root: a picture there and back.
cd "$scratch" || exit 1
export PATH="$root/usr/bin:$PATH"
[ "$(command -v horalux-decode)" = "$root/usr/bin/horalux-decode" ] || fail "horalux-decode not found in the root"
{ printf 'P6\n4 3\n255\n'; for _ in 1 2 3; do printf '\377\0\0\0\377\0\0\0\377\377\377\377'; done; } >four.ppm
horalux-encode four.ppm -o four.pi >/dev/null 2>&1 || fail "installed horalux-encode four.ppm failed"
horalux-decode four.pi 2>/dev/null || fail "installed horalux-decode four.pi failed"
horalux-encode four.png -o again.pi >/dev/null 2>&1 || fail "installed horalux-encode four.png failed"
cmp -s four.pi again.pi || fail "PPM -> Pi -> PNG -> Pi does not give the same Pi file"
horalux-decode --info four.pi | grep -qx 'width 4' || fail "installed horalux-decode --info four.pi"
for tool in $tools; do
  # Every tool that answers --version gives the package's version.
  if answer="$("$tool" --version 2>/dev/null)"; then
    grep -qF "$tool $version" <<<"$answer" || fail "$tool --version says [$answer], the package is $version"
  fi
  page="$root/usr/share/man/man1/$tool.1.gz"
  MANWIDTH=80 man -l "$page" 2>/dev/null | col -b | grep -qE "^ +$tool +- " || fail "man -l $page shows no NAME line"
  bash -c '. /usr/share/bash-completion/bash_completion && . "$1" && complete -p "$2" >/dev/null' _ \
    "$root/usr/share/bash-completion/completions/$tool" "$tool" || fail "the completion of $tool does not load"
done

# Loader modules and MIME packages need no maintainer scripts: the file
# triggers of libgdk-pixbuf-2.0-0 and shared-mime-info on their folders must
# cover them.
desktop="$(grep -E '/gdk-pixbuf-2\.0/[^/]+/loaders/|^/usr/share/mime/packages/' <<<"$files" | grep -v '/$')"
for f in $desktop; do
  awk -v d="$(dirname "$f")" '$1 == d { found = 1 } END { exit !found }' /var/lib/dpkg/triggers/File ||
    fail "no installed package has a file trigger on $(dirname "$f") (for $f)"
done
recommends="$(field Recommends)"
if grep -q '^/usr/share/mime/packages/.' <<<"$files"; then
  grep -qw shared-mime-info <<<"$recommends" || fail "a MIME package, and Recommends does not name shared-mime-info: [$recommends]"
fi

# A Pi loader module in the package, as a desktop uses it once the triggers
# have run: a loader cache of the unpacked module and a MIME database of the
# unpacked MIME package, then gdk-pixbuf's thumbnailer makes a thumbnail of
# the Pi picture the installed encoder wrote.
loader="$(grep -E '/gdk-pixbuf-2\.0/[^/]+/loaders/[^/]+\.so$' <<<"$files")"
if [ -n "$loader" ]; then
  multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
  "/usr/lib/$multiarch/gdk-pixbuf-2.0/gdk-pixbuf-query-loaders" "$root$loader" >"$scratch/loaders.cache" ||
    fail "gdk-pixbuf-query-loaders cannot read ${loader}"
  mkdir -p "$scratch/xdg/mime/packages"
  cp "$root"/usr/share/mime/packages/* "$scratch/xdg/mime/packages/" && update-mime-database "$scratch/xdg/mime" ||
    fail "update-mime-database of the package's MIME files"
  XDG_DATA_DIRS="$scratch/xdg:/usr/share" GDK_PIXBUF_MODULE_FILE="$scratch/loaders.cache" \
    gdk-pixbuf-thumbnailer -s 32 four.pi thumb.png 2>/dev/null || fail "gdk-pixbuf-thumbnailer four.pi with the package's loader"
  [ "$(head -c 8 thumb.png 2>/dev/null | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "no PNG thumbnail of four.pi"
else
  echo "note: no gdk-pixbuf loader in this build's install; its checks are skipped"
fi

dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qE 'postinst|postrm|prerm|preinst' &&
  fail "the package has maintainer scripts"

# dpkg installs and removes it in a root of its own, with its own database
# and no log on the machine.
droot="$scratch/dpkg-root"
admin="$droot/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status" "$admin/available"
private_dpkg() { dpkg --instdir="$droot" --admindir="$admin" --log=/dev/null "$@"; }
private_dpkg --force-depends -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i into a private root"; }
status="$(dpkg-query --admindir="$admin" -W -f='${Status} ${Version}' "$PACKAGE" 2>/dev/null)"
[ "$status" = "install ok installed $version" ] || fail "after dpkg -i: [$status]"
"$droot/usr/bin/horalux-decode" --help >/dev/null || fail "horalux-decode from the dpkg root"
private_dpkg -r "$PACKAGE" >>"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -r from the private root"; }
left="$(find "$droot/usr" -type f 2>/dev/null)"
[ -z "$left" ] || fail "dpkg -r left: $left"

# apt's dry run of the README's command: the dependencies resolve here.
apt-get install -s "$deb" >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; fail "apt-get install -s $deb"; }
grep -q "^Inst $PACKAGE " "$scratch/apt.log" || { cat "$scratch/apt.log"; fail "apt would not install $PACKAGE"; }

# lintian, with the reasons for any overrides in packaging/debian.
lintian --fail-on error,warning --display-info "$deb" 2>&1 | grep -v 'running with root privileges' |
  sed 's/^/lintian: /' >"$scratch/lintian.log"
lintian_status=${PIPESTATUS[0]}
cat "$scratch/lintian.log"
[ "$lintian_status" = 0 ] || fail "lintian reports errors or warnings"

[ "$failures" = 0 ] || exit 1
echo "$(basename "$deb"): $(wc -l <<<"$files") entries, Depends: $depends; installed tools converted a picture"

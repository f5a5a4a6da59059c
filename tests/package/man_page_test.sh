#!/usr/bin/env bash
# A tool's man page, as man shows it: renders without warnings, names the
# tool and the release's version, and has every option of the tool's --help.
#   man_page_test.sh TOOL PAGE CHANGELOG
# No pipefail: a grep -q that has its answer ends the pipe before its writer does.
set -u
tool="$1" page="$2" changelog="$3"
. "$(dirname "$0")/help_options.sh"
name="$(basename "$tool")"
version="$(dpkg-parsechangelog -l "$changelog" -S Version)"

warnings="$(MANWIDTH=100 man --warnings -l "$page" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "man warns about $page: $warnings"
text="$(MANWIDTH=100 man -l "$page" 2>/dev/null | col -b)"
grep -qE "^ +$name +- " <<<"$text" || fail "no NAME line for $name in $page"
grep -qF "$name $version" <<<"$text" || fail "$page does not give version $version"

options="$(help_options "$tool")"
[ -n "$options" ] || fail "no options found in $name --help"
for opt in $options; do
  grep -qE -- "(^|[^-A-Za-z0-9])$opt([^-A-Za-z0-9]|\$)" <<<"$text" || fail "$opt of $name --help is not in $page"
done
[ "$failures" = 0 ] || exit 1
echo "$name: $(wc -w <<<"$options") options of --help, all in $(basename "$page")"

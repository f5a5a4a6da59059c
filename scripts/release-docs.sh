#!/usr/bin/env bash
# Copies guides into the release's docs folder without what holds only in the
# source tree: from a line "<!-- source tree -->" to a line
# "<!-- end source tree -->", both included.
#   scripts/release-docs.sh DEST-FOLDER DOC...
set -euo pipefail
dest="$1"
shift
for doc in "$@"; do
  awk -v doc="$doc" '
    $0 == "<!-- source tree -->" { if (skip) { bad = NR; exit } skip = 1; next }
    $0 == "<!-- end source tree -->" { if (!skip) { bad = NR; exit } skip = 0; next }
    !skip { print }
    END {
      if (bad) { printf "%s:%d: source-tree markers out of order\n", doc, bad > "/dev/stderr"; exit 1 }
      if (skip) { printf "%s: a source-tree block is not closed\n", doc > "/dev/stderr"; exit 1 }
    }' "$doc" >"$dest/${doc##*/}"
done

#!/usr/bin/env bash
# Writes the bash completion of a command-line tool from its --help, at build
# time, so that the completed options are always the ones the tool takes.
#   scripts/completion-from-help.sh TOOL NAME OUT
# TOOL is the program to ask, NAME the command the completion is for.
#
# Option lines of --help start with a few spaces and a dash; the option part
# ends at the first run of two spaces ("  -o, --output-dir DIR   write ...").
# Its last word after the options names the value and decides its completion:
#   a|b|c        those words         0-9      the numbers of the range
#   ...FILE/OUT  file names          ...DIR   folder names
#   anything else (N, WxH, TEXT)     nothing: the user types a value
set -euo pipefail
[ $# = 3 ] || { echo "usage: $0 TOOL NAME OUT" >&2; exit 2; }
tool="$1" name="$2" out="$3"

help="$("$tool" --help)"
func="_${name//[^A-Za-z0-9]/_}"

# One line per option group: "KIND;WORDS;OPTION..." with KIND one of
# flag, words, files, dirs, free.
groups="$(printf '%s\n' "$help" | awk '
  # mawk has no {m,n}: the indent is measured instead.
  match($0, /^ +-/) && RLENGTH <= 7 {
    names = $0
    sub(/^ +/, "", names)
    sub(/  .*/, "", names)
    n = split(names, alts, /, */)
    opts = ""; value = ""
    for (i = 1; i <= n; i++) {
      alt = alts[i]
      if (alt !~ /^-/) continue
      opt = alt; sub(/[ =\[].*/, "", opt)
      rest = substr(alt, length(opt) + 1); sub(/^[ =\[]+/, "", rest)
      opts = opts " " opt
      if (rest != "") value = rest
    }
    if (opts == "") next
    kind = "free"; words = ""
    if (value == "") kind = "flag"
    else if (value ~ /^[a-z0-9]+(\|[a-z0-9]+)+$/) { kind = "words"; words = value; gsub(/\|/, " ", words) }
    else if (value ~ /^[0-9]+-[0-9]+$/) {
      split(value, r, "-"); kind = "words"
      for (v = r[1] + 0; v <= r[2] + 0; v++) words = words (words == "" ? "" : " ") v
    }
    else if (value ~ /FILE|OUT|PATH|\./) kind = "files"
    else if (value ~ /DIR/) kind = "dirs"
    print kind ";" words ";" substr(opts, 2)
  }')"
[ -n "$groups" ] || { echo "$0: no options found in the --help of $tool" >&2; exit 1; }

all_options="$(printf '%s\n' "$groups" | cut -d";" -f3 | tr '\n' ' ' | sed 's/ $//')"
# The case arms for options that take a value: one arm per completion, with
# the options that share it.
declare -A patterns=()
actions=()
while IFS=";" read -r kind words opts; do
  case "$kind" in
    flag) continue ;;
    words) action="COMPREPLY=(\$(compgen -W '$words' -- \"\$cur\"))" ;;
    files) action="_filedir" ;;
    dirs) action="_filedir -d" ;;
    free) action=":" ;;
  esac
  [ -n "${patterns[$action]:-}" ] || actions+=("$action")
  patterns[$action]="${patterns[$action]:+${patterns[$action]}|}${opts// /|}"
done <<<"$groups"
value_arms="$(for action in "${actions[@]}"; do
  printf '        %s)\n            %s\n            return\n            ;;\n' "${patterns[$action]}" "$action"
done)"

tmp="$out.tmp"
cat >"$tmp" <<EOF
# bash completion for $name                                -*- shell-script -*-
# Made from \`$name --help\` when $name was built.

$func()
{
    local cur prev words cword split
    _init_completion -s || return

    case \$prev in
$value_arms
    esac
    \$split && return

    # After -- every word is a file.
    local i
    for ((i = 1; i < cword; i++)); do
        [[ \${words[i]} == -- ]] && { _filedir; return; }
    done

    if [[ \$cur == -* ]]; then
        COMPREPLY=(\$(compgen -W '$all_options' -- "\$cur"))
        return
    fi
    _filedir
} &&
    complete -F $func $name

# ex: filetype=sh
EOF
bash -n "$tmp"
mv "$tmp" "$out"

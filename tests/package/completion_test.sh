#!/usr/bin/env bash
# A tool's bash completion, run as bash-completion runs it: it completes every
# option of the tool's --help, the words of each option that takes a list,
# in both "--opt value" and "--opt=value" forms, and file names for inputs
# and after --.
#   completion_test.sh TOOL COMPLETION
# No pipefail: a grep -q that has its answer ends the pipe before its writer does.
set -u
tool="$1" completion="$2"
. "$(dirname "$0")/help_options.sh"
name="$(basename "$tool")"

. /usr/share/bash-completion/bash_completion
. "$completion"
func="$(complete -p "$name" 2>/dev/null | sed -nE 's/.*-F ([^ ]+).*/\1/p')"
[ -n "$func" ] || { fail "$completion registers no function for $name"; exit 1; }

# complete WORD...: what the completion offers for the last word of
# "NAME WORD...", sorted, one a line.
complete() {
  COMP_WORDS=("$name" "$@")
  COMP_CWORD=$#
  # The line as typed: bash splits "--opt=v" into "--opt" "=" "v".
  local w
  COMP_LINE="$name"
  for w in "$@"; do
    if [ "$w" = = ] || [[ $COMP_LINE == *= ]]; then COMP_LINE+="$w"; else COMP_LINE+=" $w"; fi
  done
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$func" "$name" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort -u | sed '/^$/d'
}
words_of() { tr ' ' '\n' <<<"$*" | LC_ALL=C sort -u; }

options="$(help_options "$tool")"
[ -n "$options" ] || fail "no options found in $name --help"
for opt in $options; do
  complete "$opt" | grep -qxF -- "$opt" || fail "$name $opt<TAB> does not offer $opt"
done
[ "$(complete -)" = "$(words_of $options)" ] ||
  fail "$name -<TAB> offers [$(complete - | tr '\n' ' ')], --help has [$(words_of $options | tr '\n' ' ')]"

lists=0
while read -r opt words; do
  [ -n "$opt" ] || continue
  lists=$((lists + 1))
  [ "$(complete "$opt" "")" = "$(words_of $words)" ] || fail "$name $opt <TAB> offers [$(complete "$opt" "" | tr '\n' ' ')], not [$words]"
  if [[ $opt == --* ]]; then
    # bash splits "--opt=" at the "=" into three words.
    [ "$(complete "$opt" = "")" = "$(words_of $words)" ] ||
      fail "$name $opt=<TAB> offers [$(complete "$opt" = "" | tr '\n' ' ')], not [$words]"
  fi
done < <(help_word_lists "$tool")

# File names: inputs are any file; after -- a name starting with a dash is
# a file, not an option.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" && touch picture.pi ./-dash.pi && mkdir folder
[ "$(complete "")" = "$(words_of -dash.pi folder picture.pi)" ] || fail "$name <TAB> offers [$(complete "" | tr '\n' ' ')]"
[ "$(complete pic)" = picture.pi ] || fail "$name pic<TAB> offers [$(complete pic | tr '\n' ' ')]"
[ "$(complete -- -d)" = -dash.pi ] || fail "$name -- -d<TAB> offers [$(complete -- -d | tr '\n' ' ')]"

[ "$failures" = 0 ] || exit 1
echo "$name: $(wc -w <<<"$options") options and $lists word lists of --help completed"

# shellcheck shell=bash
# Sourced by the package tests: what a tool's --help offers.

# help_options TOOL: every option an option line of TOOL's --help names, one a
# line ("  -o, --output-dir DIR   write ..." gives -o and --output-dir).
help_options() {
  "$1" --help | sed -nE 's/^ {1,7}(-.*)$/\1/p' | sed -E 's/  .*//' |
    grep -oE '(^|[ ,])--?[A-Za-z0-9][-A-Za-z0-9]*' | sed -E 's/^[ ,]//'
}

# help_word_lists TOOL: "OPTION WORD..." for each option whose value is a
# list of words ("--format bmp|jpeg|pi" gives "--format bmp jpeg pi").
help_word_lists() {
  "$1" --help | sed -nE 's/^ {1,7}(-.*)$/\1/p' | sed -E 's/  .*//' |
    sed -nE 's/^(.*[ ,])?(--?[A-Za-z0-9][-A-Za-z0-9]*)[ =]([a-z0-9]+(\|[a-z0-9]+)+)$/\2 \3/p' | tr '|' ' '
}

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
failures=0

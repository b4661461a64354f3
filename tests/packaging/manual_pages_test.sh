#!/usr/bin/env bash
# The manual pages render without a warning, are found by their NAME line, and give an entry to
# every command and option that the tool's help names.
# Usage: manual_pages_test.sh VANTOR_BSP PAGE...
set -uo pipefail
tool=$1
shift
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for page in "$@"; do
    # -ww is every warning; -wall leaves out undefined macros, strings and registers.
    warnings=$(groff -ww -man -Tutf8 -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
    warnings=$(LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $page: $warnings"
    lexgrog "$page" >/dev/null || fail "lexgrog finds no NAME line in $page"
done

# The tags of the entries of the tool's page's COMMANDS and OPTIONS (the line after each .TP),
# as plain text.
page=$(printf '%s\n' "$@" | grep '/vantor-bsp\.1$')
tags=$(awk '/^\.SH/ { on = ($2 == "COMMANDS" || $2 == "OPTIONS") }
            on && previous == ".TP" { print } { previous = $0 }' "$page" |
    sed -e 's/^\.[BIR]*[[:space:]]*//' -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/"//g')

help=$("$tool" --help)
while read -r command; do
    grep -Eq "^$command( |$)" <<<"$tags" || fail "no entry for the command $command"
done < <(sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' <<<"$help")
# Every option a command's synopsis or the help's own lines name.
while read -r option; do
    grep -Eq -- "^$option( |$)" <<<"$tags" || fail "no entry for the option $option"
done < <(sed -n '/^  [a-z-]/p' <<<"$help" | grep -oE -- '(^| |\[|\()--?[a-zA-Z][a-z-]*=?' |
    sed 's/^[ [(]*//' | sort -u)

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "manual pages: $# rendered, every command and option of the help has an entry"

#!/usr/bin/env bash
# The desktop entry and the AppStream data pass their validators without a hint, and agree on
# the program and the MIME type. Usage: desktop_data_test.sh DESKTOP_ENTRY METAINFO MIME_XML
set -uo pipefail
entry=$1 metainfo=$2 mime=$3
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) || fail "appstreamcli: $out"
grep -E '^[EW]:' <<<"$out" && fail "appstreamcli warns"

type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime")
grep -q "^MimeType=$type;$" "$entry" || fail "the desktop entry does not open $type"
grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "the AppStream data does not name $type"
grep -q "<launchable type=\"desktop-id\">${entry##*/}</launchable>" "$metainfo" ||
    fail "the AppStream data does not launch ${entry##*/}"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "no MIT licence"
grep -q '<metadata_license>FSFAP</metadata_license>' "$metainfo" || fail "no FSFAP metadata licence"
[ "$failures" -eq 0 ] || exit 1
echo "desktop data: entry and AppStream data valid"

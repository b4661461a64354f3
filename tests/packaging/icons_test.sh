#!/usr/bin/env bash
# The icon files in the repository are what the painter draws now, at every size the desktop
# gets: a change of the picture that was not drawn again fails here.
# Usage: icons_test.sh MAKE_ICON ICON_DIR
set -uo pipefail
make_icon=$1 icons=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$scratch "$make_icon" "$scratch" 2>/dev/null ||
    { echo "FAIL: $make_icon failed"; exit 1; }

failures=0
for size in 16 32 48 64 128 256; do
    name=vantor-bsp-editor-$size.png
    file -b "$icons/$name" | grep -q "PNG image data, $size x $size," ||
        { echo "FAIL: $name is not a $size x $size PNG"; failures=$((failures + 1)); }
done
for drawn in "$scratch"/*; do
    name=${drawn##*/}
    cmp -s "$drawn" "$icons/$name" ||
        { echo "FAIL: $icons/$name differs from the painter's; run $make_icon $icons"; failures=$((failures + 1)); }
done
grep -q '<svg' "$icons/vantor-bsp-editor.svg" || { echo "FAIL: no SVG"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || exit 1
echo "icons: $(ls "$scratch" | wc -l) files as the painter draws them"

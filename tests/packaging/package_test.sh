#!/usr/bin/env bash
# Builds the Debian package from this build, unpacks it into a scratch root (the machine's own
# packages are not touched) and checks its files, its dependencies, lintian's verdict, and that
# what it installs works: both programs print the build's version, man finds the pages, and
# the AppStream data agrees with the desktop entry and icons beside it.
# Usage: package_test.sh BUILD_DIR VERSION EXPECTED_FILES
set -uo pipefail
build=$1 version=$2 expected=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$scratch"/out/*.deb)
[ "${deb##*/}" = "vantor-bsp-editor_${version}_$(dpkg --print-architecture).deb" ] ||
    fail "the package is called ${deb##*/}"

diff <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort) \
    <(LC_ALL=C sort "$expected") || fail "the package's files differ from $expected"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6core6 libqt6widgets6 libre2 qt6-qpa-plugins; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

# Errors and warnings fail; lintian's informational tags do not.
lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 ||
    fail "lintian: $(grep -v 'running with root privileges' "$scratch/lintian.log")"

root=$scratch/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
[ "$("$root/usr/bin/vantor-bsp" --version)" = "vantor-bsp $version" ] ||
    fail "vantor-bsp --version prints $("$root/usr/bin/vantor-bsp" --version)"
[ "$("$root/usr/bin/vantor-bsp-editor" --version)" = "vantor-bsp-editor $version" ] ||
    fail "vantor-bsp-editor --version prints $("$root/usr/bin/vantor-bsp-editor" --version)"
for page in vantor-bsp vantor-bsp-editor; do
    found=$(MANPATH="$root/usr/share/man" man -w "$page" 2>&1)
    [ "$found" = "$root/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page: $found"
    warnings=$(LC_ALL=C.UTF-8 MANPATH="$root/usr/share/man" man --warnings "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page warns: $warnings"
done
out=$(appstreamcli validate-tree --no-net --no-color "$root" 2>&1) || fail "validate-tree: $out"

[ "$failures" -eq 0 ] || exit 1
echo "package: ${deb##*/} holds $(wc -l <"$expected") files, lintian accepts it"

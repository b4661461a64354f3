#!/usr/bin/env bash
# Times each vantor-bsp command on large inputs against the plain tool that bounds it, from one
# timed run each after one untimed run that warms the caches, and prints the table and the
# targets. It is a report, not a test: it exits 0 whether the targets are met or not.
#
# usage: bench/run.sh [BUILD_DIR]    (default: build-bench in the repository; configured as a
#                                      Release build when it has no CMakeCache.txt yet)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
build=$(realpath -m "${1:-$repo/build-bench}")

log=$build/bench-build.log
mkdir -p "$build"
if ! { [ -f "$build/CMakeCache.txt" ] || cmake -S "$repo" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF; } >"$log" 2>&1 ||
    ! cmake --build "$build" --target vantor-bsp bench_make_inputs bench_measure >>"$log" 2>&1
then
    tail -n 20 "$log" >&2
    echo "run.sh: could not build the benchmark's programs; the whole log is $log" >&2
    exit 1
fi

tool=$build/cli/vantor-bsp
measure=$build/bench/bench_measure
data=$build/bench-data
if [ ! -f "$data/entities.txt" ] || [ ! -f "$data/map59.bsp" ] || [ ! -f "$data/map46.bsp" ] ||
    [ ! -f "$data/classnames-1m.txt" ] || [ ! -f "$data/map59-huge.bsp" ]; then
    "$build/bench/bench_make_inputs" "$data"
fi

# Outputs go to a fresh folder; the inputs are only linked there, never written.
work=$build/bench-work
rm -rf "$work"
mkdir -p "$work"
cd "$work"
ln -s "$data/map59.bsp" map59.bsp
ln -s "$data/map46.bsp" map46.bsp
ln -s "$data/map59-huge.bsp" map59-huge.bsp
ln -s "$data/entities.txt" entities.txt
for input in entities-small.txt entities-large.txt classnames-1m.txt; do
    ln -s "$data/$input" "$input"
done
cat map59.bsp map46.bsp entities.txt >/dev/null

declare -A seconds rss status

# timed NAME PREPARE OUT -- COMMAND...: PREPARE runs before each of the two runs, the command's
# standard output goes to OUT and its standard error to NAME.err; the second run is measured.
timed() {
    local name=$1 prepare=$2 out=$3
    shift 4
    local result
    for _ in warm timed; do
        "$prepare"
        sync
        result=$("$measure" -o "$out" -e "$name.err" -- "$@")
    done
    read -r "seconds[$name]" "rss[$name]" "status[$name]" <<<"$result"
}

nothing() { :; }
fresh_copy() { rm -f x; }
fresh_export() { rm -f out.txt; }
fresh_rebuild() { rm -f new.bsp; }
fresh_purge() { cp entities.txt copy-of-entities.txt; }
fresh_text_copy() { rm -f text-copy.txt; }

timed cp fresh_copy /dev/null -- cp map59.bsp x
# The rebuild flushes its new map to disk before it renames it; cp does not, so this is also shown.
timed cp_sync fresh_copy /dev/null -- sh -c 'cp map59.bsp x && sync x'
timed wc nothing wc.out -- wc -l entities.txt
timed export fresh_export export.out -- "$tool" export map59.bsp -o out.txt
cp out.txt entities-from-map.txt 2>/dev/null || : >entities-from-map.txt
# The export writes what cp of its own output writes, and flushes it as sync does.
timed cp_text_sync fresh_text_copy /dev/null -- \
    sh -c 'cp entities-from-map.txt text-copy.txt && sync text-copy.txt'
timed verify nothing verify.out -- "$tool" verify entities.txt
# An unedited export verifies: the lump's zero byte ends its text.
timed rebuild fresh_rebuild rebuild.out -- \
    "$tool" rebuild map59.bsp entities-from-map.txt new.bsp
# The same bytes under the version-46 layout, whose rebuild keeps every byte where it stands.
fresh_export46() { rm -f out46.txt; }
fresh_rebuild46() { rm -f new46.bsp; }
timed export46 fresh_export46 export46.out -- "$tool" export map46.bsp -o out46.txt
timed rebuild46 fresh_rebuild46 rebuild46.out -- \
    "$tool" rebuild map46.bsp entities-from-map.txt new46.bsp
timed census nothing census.out -- "$tool" census entities.txt
timed census_awk nothing census-awk.out -- awk -f "$here/census.awk" entities.txt
timed purge fresh_purge purge.out -- "$tool" purge copy-of-entities.txt light
mv copy-of-entities.txt purged.txt 2>/dev/null || : >purged.txt
timed purge_awk fresh_purge purged-awk.txt -- \
    awk -v name=light -f "$here/purge.awk" copy-of-entities.txt
timed tree nothing tree.out -- "$tool" tree entities.txt

# Cost against size: the text tools on a text ten times smaller and ten times larger, and on
# 1 000 000 entities of as many classnames.
for name in verify census tree; do
    timed "${name}_small" nothing /dev/null -- "$tool" "$name" entities-small.txt
    timed "${name}_large" nothing /dev/null -- "$tool" "$name" entities-large.txt
    timed "${name}_classnames" nothing /dev/null -- "$tool" "$name" classnames-1m.txt
done
# The whole-map check, without and with a definitions file of 5 000 classes made from the text.
awk -v classes=5000 -f "$here/definitions.awk" entities.txt >definitions-5000.fgd
timed check nothing check.out -- "$tool" check entities.txt
timed check_large nothing /dev/null -- "$tool" check entities-large.txt
timed check_defs nothing check-defs.out -- "$tool" check --defs definitions-5000.fgd entities.txt
# A million distinct classnames the definitions do not know, each with its "did you mean"
# search among the 5 000 classes, against the plain check of the same text.
timed check_classnames nothing /dev/null -- "$tool" check classnames-1m.txt
timed check_suggest nothing /dev/null -- "$tool" check --defs definitions-5000.fgd classnames-1m.txt
timed check_suggest_json nothing /dev/null -- \
    "$tool" check --json --defs definitions-5000.fgd classnames-1m.txt
# A text of 1 GB, ten of the large one after another, against wc -l of it.
for _ in 1 2 3 4 5 6 7 8 9 10; do cat entities-large.txt; done >entities-1g.txt
timed wc_1g nothing /dev/null -- wc -l entities-1g.txt
timed check_1g nothing /dev/null -- "$tool" check entities-1g.txt
rm -f entities-1g.txt
# One entity of many distinct keys: a key given again is found at once, so ten times the pairs
# cost ten times the time, not a hundred.
for pairs in 100000 1000000; do
    awk -v pairs=$pairs 'BEGIN { print "{"; print "\"classname\" \"worldspawn\""
        for (i = 0; i < pairs; i++) printf "\"k%d\" \"v\"\n", i; print "}" }' >pairs-$pairs.txt
    timed check_pairs_$pairs nothing /dev/null -- "$tool" check pairs-$pairs.txt
done
# apply over the large text, with nothing to write: its memory against the text's size.
timed apply_large nothing /dev/null -- "$tool" apply "$here/apply_rules.txt" entities-large.txt \
    --dry-run
# The same writing its output, and over a text of nothing but empty entities, where a record per
# entity would outweigh the text.
fresh_apply_out() { rm -f apply-large-out.txt apply-braces-out.txt; }
timed apply_large_out fresh_apply_out /dev/null -- "$tool" apply "$here/apply_rules.txt" \
    entities-large.txt -o apply-large-out.txt
# head stops yes with SIGPIPE, which pipefail would take for a failure of the script.
{ yes $'{\n}' || true; } | head -n 25000000 >braces.txt
timed apply_braces_out fresh_apply_out /dev/null -- "$tool" apply "$here/apply_rules.txt" \
    braces.txt -o apply-braces-out.txt
timed tree_large_out nothing tree-large.out -- "$tool" tree entities-large.txt
# One entity of 2 000 000 pairs: the tree holds its item texts while it is read.
awk 'BEGIN { print "{"; print "\"classname\" \"worldspawn\"";
    for (i = 0; i < 2000000; i++) printf "\"key_%07d\" \"value value value %07d\"\n", i, i
    print "}" }' >one-entity.txt
timed tree_one_entity nothing /dev/null -- "$tool" tree one-entity.txt
timed wc_small nothing /dev/null -- wc -l entities-small.txt
timed wc_large nothing /dev/null -- wc -l entities-large.txt
timed wc_classnames nothing /dev/null -- wc -l classnames-1m.txt
# A gigabyte: the large text ten times over, its tree written to a file; both are removed after.
for _ in 1 2 3 4 5 6 7 8 9 10; do cat entities-large.txt; done >entities-1g.txt
timed tree_1g nothing tree-1g.out -- "$tool" tree entities-1g.txt
timed wc_1g nothing /dev/null -- wc -l entities-1g.txt
tree_1g_out_bytes=$(stat -c %s tree-1g.out)
rm -f entities-1g.txt tree-1g.out

# apply runs one rule file over many maps at once. The copies are links to the one map, so that
# apply and cp read the same cached file and the figure is the writing; the outputs go to a fresh
# folder and are flushed to disk, as cp's copies are by sync.
copies=${BENCH_APPLY_COPIES:-100}
mkdir -p apply-in
for i in $(seq -f '%03g' 0 $((copies - 1))); do
    ln -s "$data/map59.bsp" "apply-in/map$i.bsp"
done
fresh_cp_many() { rm -rf cp-out && mkdir cp-out; }
fresh_apply_many() { rm -rf apply-out && mkdir apply-out; }
timed cp_many fresh_cp_many /dev/null -- sh -c 'cp apply-in/*.bsp cp-out/ && sync cp-out/*.bsp'
rm -rf cp-out
timed apply fresh_apply_many apply.out -- \
    "$tool" apply "$here/apply_rules.txt" apply-in/*.bsp --out-dir apply-out
# One map of 1.2 GB, most of it its entity lump: the rebuild of its exported text and an apply
# that writes a new map of it grow with the map no faster than a copy of it does.
"$tool" export map59-huge.bsp -o entities-from-huge.txt >/dev/null
huge_lump_bytes=$(od -An -t d4 -j $((8 + 8 * 29)) -N 4 map59-huge.bsp | tr -d ' ')
fresh_huge() { rm -f x-huge new-huge.bsp apply-huge.bsp; }
timed cp_sync_huge fresh_huge /dev/null -- sh -c 'cp map59-huge.bsp x-huge && sync x-huge'
timed rebuild_huge fresh_huge rebuild-huge.out -- \
    "$tool" rebuild map59-huge.bsp entities-from-huge.txt new-huge.bsp
huge_same=no
if cmp -s new-huge.bsp map59-huge.bsp; then huge_same=yes; fi
timed apply_huge fresh_huge apply-huge.out -- \
    "$tool" apply "$here/apply_rules.txt" map59-huge.bsp -o apply-huge.bsp
fresh_huge
rm -f entities-from-huge.txt
# A rule file as large as real ones get, read and applied to the 100 000 entities, against one of
# a hundred blocks of the same kinds.
awk -v blocks=100 -f "$here/rule_blocks.awk" >rules-100.cfg
awk -v blocks=10000 -f "$here/rule_blocks.awk" >rules-10000.cfg
timed rules_100 nothing rules-100.out -- "$tool" apply rules-100.cfg entities.txt --dry-run
timed rules_10000 nothing rules-10000.out -- "$tool" apply rules-10000.cfg entities.txt --dry-run
# Modify blocks that all change the same 1 980 entities: four times the blocks should cost four
# times as much, not sixteen.
awk -v blocks=1000 -f "$here/modify_blocks.awk" >modify-1000.cfg
awk -v blocks=4000 -f "$here/modify_blocks.awk" >modify-4000.cfg
timed modify_1000 nothing /dev/null -- "$tool" apply modify-1000.cfg entities.txt --dry-run
timed modify_4000 nothing /dev/null -- "$tool" apply modify-4000.cfg entities.txt --dry-run

# diff of texts that differ in 1 % of their entities, and of two unrelated texts (the map's
# entities come from another seed). cmp stops at the first difference, so its baseline is cmp of
# the text and a copy of it, which reads both in full.
awk -f "$here/one_percent.awk" entities.txt >entities-1pct.txt
cp entities.txt entities-copy.txt
timed cmp nothing /dev/null -- cmp entities.txt entities-copy.txt
timed diff nothing diff.out -- "$tool" diff entities.txt entities-1pct.txt
# The rule file that makes one of the other. New entities amid the text come at the end, the
# others kept in place; for B's order itself every entity after the first new one is added
# again. The second pair has the new entities all at its end.
timed diff_rules nothing diff-rules.out -- "$tool" diff entities.txt entities-1pct.txt --rules
timed diff_rules_exact nothing diff-rules-exact.out -- \
    "$tool" diff entities.txt entities-1pct.txt --rules --exact-order
awk -v at_end=1 -f "$here/one_percent.awk" entities.txt >entities-1pct-end.txt
timed diff_end nothing /dev/null -- "$tool" diff entities.txt entities-1pct-end.txt
timed diff_rules_end nothing diff-rules-end.out -- \
    "$tool" diff entities.txt entities-1pct-end.txt --rules
timed diff_unrelated nothing diff-unrelated.out -- \
    "$tool" diff entities.txt entities-from-map.txt
# And of the text of nothing but empty entities against a copy with one entity more in its
# middle, where what diff keeps an entity would outweigh the texts.
{ head -n 12500000 braces.txt; printf '{\n"classname" "x"\n}\n'; tail -n +12500001 braces.txt; } \
    >braces-changed.txt
timed diff_braces nothing /dev/null -- "$tool" diff braces.txt braces-changed.txt

# One map edited inside a 100 MB archive as servers hold them: the real maps and navigation files
# of openarena-oacmp1, deflated, beside 90 MB of stored textures (random bytes, which packing
# cannot shrink). The edit writes the whole archive anew, so its baseline is cp + sync of it.
pack=/usr/share/games/openarena/baseoa/z_oacmp-volume1-v3.pk3
if [ -f "$pack" ]; then
    rm -rf pk3-src archive.pk3 && mkdir -p pk3-src/textures
    (cd pk3-src && unzip -q "$pack" 'maps/*')
    for i in 1 2 3 4 5 6 7 8 9; do
        head -c 10000000 /dev/urandom >"pk3-src/textures/wall$i.jpg"
    done
    (cd pk3-src && zip -q -0 -r ../archive.pk3 textures && zip -q -r ../archive.pk3 maps)
    rm -rf pk3-src
    fresh_pk3() { cp archive.pk3 edit.pk3 && rm -f x.pk3; }
    timed cp_pk3 fresh_pk3 /dev/null -- sh -c 'cp archive.pk3 x.pk3 && sync x.pk3'
    timed apply_pk3 fresh_pk3 apply-pk3.out -- "$tool" apply "$here/apply_rules.txt" \
        edit.pk3:maps/oacmpctf3.bsp --in-place
fi

calc() { awk "BEGIN { printf \"$1\", ($2) }"; }
ratio() { calc "%.2f" "${seconds[$1]} / (${seconds[$2]} > 0 ? ${seconds[$2]} : 0.0005)"; }
mb() { calc "%.1f" "$1 / 1048576"; }

map_bytes=$(stat -L -c %s map59.bsp)
entities_bytes=$(stat -L -c %s entities.txt)
from_map_bytes=$(stat -c %s entities-from-map.txt)
largest_lump=$(od -An -v -t d4 -j 8 -N 264 map59.bsp |
    awk '{ for (i = 1; i <= NF; i += 2) if ($i > max) max = $i } END { print max + 0 }')

echo "vantor-bsp benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores," \
    "$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "inputs: map59.bsp $(mb "$map_bytes") MB (largest lump $(mb "$largest_lump") MB)," \
    "entities.txt $(mb "$entities_bytes") MB, entities-from-map.txt $(mb "$from_map_bytes") MB;" \
    "awk is $(readlink -f "$(command -v awk)")"
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
echo "build type ${build_type:-none}; one timed run each, warm caches; outputs in $work"
echo

row_format="%-58s %8s  %-22s %8s  %7s  %8s  %4s\n"
# shellcheck disable=SC2059
printf "$row_format" "command" "seconds" "baseline" "seconds" "ratio" "RSS MB" "exit"
row() {
    # shellcheck disable=SC2059
    printf "$row_format" "$2" "${seconds[$1]}" "$4" "${seconds[$3]}" "$(ratio "$1" "$3")" \
        "${rss[$1]}" "${status[$1]}"
}
row export "vantor-bsp export map59.bsp -o out.txt" cp_text_sync "cp + sync of the text"
row export46 "vantor-bsp export map46.bsp -o out46.txt" export "the same of map59.bsp"
row rebuild46 "vantor-bsp rebuild map46.bsp entities-from-map.txt new46.bsp" rebuild \
    "the same of map59.bsp"
row verify "vantor-bsp verify entities.txt" wc "wc -l entities.txt"
row rebuild "vantor-bsp rebuild map59.bsp entities-from-map.txt new.bsp" cp "cp map59.bsp x"
row rebuild "vantor-bsp rebuild map59.bsp entities-from-map.txt new.bsp" cp_sync "cp + sync x"
row census "vantor-bsp census entities.txt" wc "wc -l entities.txt"
row census "vantor-bsp census entities.txt" census_awk "awk -f census.awk"
row purge "vantor-bsp purge copy-of-entities.txt light" wc "wc -l entities.txt"
row purge "vantor-bsp purge copy-of-entities.txt light" purge_awk "awk -f purge.awk"
row tree "vantor-bsp tree entities.txt >tree.out" wc "wc -l entities.txt"
for name in verify census tree; do
    row "${name}_small" "vantor-bsp $name entities-small.txt" wc_small "wc -l entities-small"
    row "${name}_large" "vantor-bsp $name entities-large.txt" wc_large "wc -l entities-large"
    row "${name}_classnames" "vantor-bsp $name classnames-1m.txt" wc_classnames \
        "wc -l classnames-1m"
done
row tree_1g "vantor-bsp tree entities-1g.txt >tree-1g.out" wc_1g "wc -l entities-1g"
row check "vantor-bsp check entities.txt" wc "wc -l entities.txt"
row check_large "vantor-bsp check entities-large.txt" wc_large "wc -l entities-large"
row check_defs "vantor-bsp check --defs definitions-5000.fgd entities.txt" wc "wc -l entities.txt"
row check_suggest "vantor-bsp check --defs definitions-5000.fgd classnames-1m" check_classnames \
    "check classnames-1m"
row check_suggest_json "vantor-bsp check --json --defs definitions-5000.fgd classnames-1m" \
    check_classnames "check classnames-1m"
row check_1g "vantor-bsp check entities-1g.txt (10x entities-large)" wc_1g "wc -l entities-1g"
row check_pairs_1000000 "vantor-bsp check pairs-1000000.txt (one entity)" check_pairs_100000 \
    "the same, 100 000 pairs"
row apply_large "vantor-bsp apply apply_rules.txt entities-large.txt --dry-run" wc_large \
    "wc -l entities-large"
row apply "vantor-bsp apply apply_rules.txt $copies maps --out-dir" cp_many \
    "cp $copies maps + sync"
row rebuild_huge "vantor-bsp rebuild map59-huge.bsp (1.2 GB) entities-from-huge.txt" \
    cp_sync_huge "cp + sync of that map"
row apply_huge "vantor-bsp apply apply_rules.txt map59-huge.bsp -o" cp_sync_huge \
    "cp + sync of that map"
row rules_10000 "vantor-bsp apply rules-10000.cfg entities.txt --dry-run" rules_100 \
    "the same, rules-100.cfg"
row diff "vantor-bsp diff entities.txt entities-1pct.txt" cmp "cmp entities.txt copy"
row diff_rules "vantor-bsp diff entities.txt entities-1pct.txt --rules" diff \
    "vantor-bsp diff of the same"
row diff_rules_exact "vantor-bsp diff --rules --exact-order of the same pair" \
    diff "vantor-bsp diff of the same"
row diff_rules_end "vantor-bsp diff entities.txt entities-1pct-end.txt --rules" diff_end \
    "vantor-bsp diff of the same"
row modify_4000 "vantor-bsp apply modify-4000.cfg entities.txt --dry-run" modify_1000 \
    "the same, modify-1000.cfg"
row diff_unrelated "vantor-bsp diff entities.txt entities-from-map.txt" cmp \
    "cmp entities.txt copy"
row diff_braces "vantor-bsp diff braces.txt braces-changed.txt" cmp "cmp entities.txt copy"
if [ -n "${seconds[apply_pk3]:-}" ]; then
    row apply_pk3 "vantor-bsp apply apply_rules.txt edit.pk3:maps/oacmpctf3.bsp --in-place" \
        cp_pk3 "cp + sync of the archive"
fi
echo "baselines' RSS MB: cp ${rss[cp]}, cp + sync x ${rss[cp_sync]}, wc -l ${rss[wc]}," \
    "census.awk ${rss[census_awk]}, purge.awk ${rss[purge_awk]}," \
    "cp $copies maps + sync ${rss[cp_many]}, cmp ${rss[cmp]}"
echo

verdict() { if [ "$(calc "%d" "$1")" = 1 ]; then echo PASS; else echo MISS; fi; }
target() { printf "%-4s  %-64s %s\n" "$(verdict "$1")" "$2" "$3"; }
headroom_mb=8
rebuild_limit=$(((largest_lump + from_map_bytes) / 1048576 + headroom_mb))
tree_limit=$(calc "%.1f" "4 * $entities_bytes / 1048576")
echo "targets:"
target "$(ratio rebuild cp_sync) <= 1.15" "rebuild <= 1.15x cp + sync of the map" \
    "$(ratio rebuild cp_sync)x ($(ratio rebuild cp)x plain cp)"
target "$(ratio rebuild_huge cp_sync_huge) <= 1.3" "rebuild of a 1.2 GB map <= 1.3x cp + sync of it" \
    "$(ratio rebuild_huge cp_sync_huge)x, the same map again: $huge_same"
target "$(ratio apply_huge cp_sync_huge) <= 1.5" "apply -o of a 1.2 GB map <= 1.5x cp + sync of it" \
    "$(ratio apply_huge cp_sync_huge)x"
huge_limit=$(calc "%.1f" "$huge_lump_bytes / 1048576 + $headroom_mb")
target "${rss[apply_huge]} <= $huge_limit" \
    "apply -o of a 1.2 GB map <= its entity lump + ${headroom_mb} MB ($huge_limit MB)" \
    "${rss[apply_huge]} MB"
target "$(ratio export cp_text_sync) <= 1.6" "export <= 1.6x cp + sync of the entity text" \
    "$(ratio export cp_text_sync)x"
target "$(ratio export46 export) <= 1.1" "export of version 46 <= 1.1x of version 59" \
    "$(ratio export46 export)x"
target "$(ratio rebuild46 rebuild) <= 1.1" "rebuild of version 46 <= 1.1x of version 59" \
    "$(ratio rebuild46 rebuild)x"
target "$(ratio verify wc) <= 1.6" "verify <= 1.6x wc -l" "$(ratio verify wc)x"
target "$(ratio census wc) <= 2.5" "census <= 2.5x wc -l" "$(ratio census wc)x"
target "$(ratio census_awk census) >= 10" "census >= 10x faster than awk" \
    "awk takes $(ratio census_awk census)x as long"
target "$(ratio purge_awk purge) >= 10" "purge >= 10x faster than awk" \
    "awk takes $(ratio purge_awk purge)x as long"
target "$(ratio tree wc) <= 5" "tree to a file <= 5x wc -l" "$(ratio tree wc)x"
target "$(ratio census_large wc_large) <= 2.5" "census of 10x <= 2.5x wc -l" \
    "$(ratio census_large wc_large)x"
target "$(ratio tree_large wc_large) <= 5" "tree of 10x <= 5x wc -l" "$(ratio tree_large wc_large)x"
target "$(ratio tree_1g wc_1g) <= 5" "tree of 100x (1 GB) to a file <= 5x wc -l" \
    "$(ratio tree_1g wc_1g)x (${seconds[tree_1g]} s against ${seconds[wc_1g]} s)"
# Above 32 MB verify checks parts of the text at once, one thread each.
target "$(ratio verify_large wc_large) <= 0.7" "verify of 10x (in parts) <= 0.7x wc -l" \
    "$(ratio verify_large wc_large)x, $(nproc) cores"
target "$(ratio census_classnames wc_classnames) <= 20" \
    "census of 1 000 000 classnames <= 20x wc -l" "$(ratio census_classnames wc_classnames)x"
target "$(ratio tree_classnames wc_classnames) <= 15" \
    "tree of 1 000 000 classnames <= 15x wc -l" "$(ratio tree_classnames wc_classnames)x"
# The bounds the README states for what the census and the tree must hold. Twice the names'
# bytes is out of reach for short names: each distinct name costs its hash slots, where it ends
# and its count in the table of the part that met it and again in the table they are added up
# in, and its row of the output, which are held at once (about 130 bytes a name; the rest is
# memory the parts gave back that is not yet returned to the system). The figure after the
# bound shows how far the census stands from twice the names' bytes.
names_mb=$(awk -F'"' '$2 == "classname" { n += length($4) } END { printf "%.1f", n / 1048576 }' \
    classnames-1m.txt)
census_names_limit=$(calc "%.1f" "160 * 1000000 / 1048576 + $headroom_mb")
target "${rss[census_classnames]} <= $census_names_limit" \
    "census memory <= 160 bytes a distinct classname + ${headroom_mb} MB ($census_names_limit MB)" \
    "${rss[census_classnames]} MB; twice the names' bytes + ${headroom_mb} MB: $(calc "%.1f" "2 * $names_mb + $headroom_mb") MB"
tree_names_limit=$(calc "%.1f" "7 * $(mb "$(stat -L -c %s classnames-1m.txt)") + $headroom_mb")
target "${rss[tree_classnames]} <= $tree_names_limit" \
    "tree memory of 1 000 000 classnames <= 7x the text + ${headroom_mb} MB ($tree_names_limit MB)" \
    "${rss[tree_classnames]} MB"
tree_one_limit=$(calc "%.1f" "2.5 * $(mb "$(stat -c %s one-entity.txt)") + $headroom_mb")
target "${rss[tree_one_entity]} <= $tree_one_limit" \
    "tree memory of one large entity <= 2.5x the text + ${headroom_mb} MB ($tree_one_limit MB)" \
    "${rss[tree_one_entity]} MB"
rm -f one-entity.txt
large_mb=$(mb "$(stat -L -c %s entities-large.txt)")
apply_limit=$(calc "%.1f" "$large_mb + $headroom_mb")
target "${rss[apply_large]} <= $apply_limit" \
    "apply --dry-run memory <= text + ${headroom_mb} MB ($apply_limit MB)" "${rss[apply_large]} MB"
target "${rss[apply_large_out]} <= $apply_limit" \
    "apply -o memory <= text + ${headroom_mb} MB ($apply_limit MB)" "${rss[apply_large_out]} MB"
braces_limit=$(calc "%.1f" "$(mb "$(stat -c %s braces.txt)") + $headroom_mb")
target "${rss[apply_braces_out]} <= $braces_limit" \
    "apply -o of empty entities <= text + ${headroom_mb} MB ($braces_limit MB)" \
    "${rss[apply_braces_out]} MB"
diff_braces_limit=$(calc "%.1f" "4 * $(mb "$(($(stat -c %s braces.txt) + $(stat -c %s braces-changed.txt)))")")
target "${rss[diff_braces]} <= $diff_braces_limit" \
    "diff of empty entities <= 4x the two texts ($diff_braces_limit MB)" "${rss[diff_braces]} MB"
rm -f braces.txt braces-changed.txt apply-braces-out.txt apply-large-out.txt
tree_out_limit=$(calc "%.1f" "$(stat -c %s tree-large.out) / 1048576 + $headroom_mb")
target "${rss[tree_large_out]} <= $tree_out_limit" \
    "tree memory <= its output + ${headroom_mb} MB ($tree_out_limit MB)" "${rss[tree_large_out]} MB"
tree_1g_limit=$(calc "%.1f" "$tree_1g_out_bytes / 1048576 + $headroom_mb")
target "${rss[tree_1g]} <= $tree_1g_limit" \
    "tree memory of 1 GB <= its output + ${headroom_mb} MB ($tree_1g_limit MB)" "${rss[tree_1g]} MB"
# Ten times the text may take at most about ten times as long: no cost grows faster than size.
for name in verify census tree; do
    target "$(ratio "${name}_large" "$name") <= 12" "$name of 10x the entities <= 12x the time" \
        "$(ratio "${name}_large" "$name")x"
done
target "$(ratio check wc) <= 3" "check <= 3x wc -l" "$(ratio check wc)x"
target "$(ratio check_large wc_large) <= 3" "check of 10x the entities <= 3x wc -l of it" \
    "$(ratio check_large wc_large)x"
target "$(ratio check_defs wc) <= 4" "check with 5 000 classes of definitions <= 4x wc -l" \
    "$(ratio check_defs wc)x"
target "$(ratio check_suggest check_classnames) <= 3" \
    "check of 1 000 000 unknown classnames with definitions <= 3x without" \
    "$(ratio check_suggest check_classnames)x"
target "$(ratio check_suggest_json check_classnames) <= 3" \
    "the same as JSON <= 3x the check without definitions" \
    "$(ratio check_suggest_json check_classnames)x"
suggest_limit=$(calc "%.1f" "2 * ${rss[check_classnames]}")
target "${rss[check_suggest]} <= $suggest_limit" \
    "its memory <= 2x the check without definitions ($suggest_limit MB)" "${rss[check_suggest]} MB"
target "$(ratio check_1g wc_1g) <= 3" "check of 1 GB <= 3x wc -l of it" "$(ratio check_1g wc_1g)x"
target "$(ratio check_pairs_1000000 check_pairs_100000) <= 20" \
    "check of one entity of 10x the pairs <= 20x the time" \
    "$(ratio check_pairs_1000000 check_pairs_100000)x"
target "${rss[tree]} <= $tree_limit" "tree peak memory <= 4x entities.txt ($tree_limit MB)" \
    "${rss[tree]} MB"
if [ -n "${seconds[apply_pk3]:-}" ]; then
    # The map read is unpacked into a file in memory, which RSS does not count: it is added.
    archive_map_mb=$(mb "$(unzip -Zl archive.pk3 maps/oacmpctf3.bsp | awk '{ print $4 }')")
    largest_member_mb=$(mb "$(unzip -Zl archive.pk3 | awk '/^-/ && $4 > m { m = $4 } END { print m }')")
    archive_memory=$(calc "%.1f" "${rss[apply_pk3]} + $archive_map_mb")
    target "$(ratio apply_pk3 cp_pk3) <= 1.5" "one map edited in a 100 MB archive <= 1.5x cp + sync" \
        "$(ratio apply_pk3 cp_pk3)x"
    target "$archive_memory <= $largest_member_mb + $headroom_mb" \
        "its memory <= the largest member + ${headroom_mb} MB ($(calc "%.1f" "$largest_member_mb + $headroom_mb") MB)" \
        "$archive_memory MB (${rss[apply_pk3]} MB RSS + the map's $archive_map_mb MB in memory)"
fi
target "${rss[rebuild]} <= $rebuild_limit" \
    "rebuild peak memory <= largest lump + text + ${headroom_mb} MB ($rebuild_limit MB)" \
    "${rss[rebuild]} MB"
target "$(ratio apply cp_many) <= 1.5" "apply to $copies maps <= 1.5x cp + sync" \
    "$(ratio apply cp_many)x, $(nproc) cores"
target "$(ratio rules_10000 rules_100) <= 2" "a 10 000-block rule file <= 2x a 100-block one" \
    "$(ratio rules_10000 rules_100)x"
target "$(ratio diff cmp) <= 10" "diff of texts 1 % apart <= 10x cmp" "$(ratio diff cmp)x"
target "$(ratio diff_rules diff) <= 3" "diff --rules of texts 1 % apart <= 3x their diff" \
    "$(ratio diff_rules diff)x"
target "$(ratio diff_rules_end diff_end) <= 3" \
    "diff --rules, new entities at the end, <= 3x their diff" "$(ratio diff_rules_end diff_end)x"
target "$(ratio modify_4000 modify_1000) <= 5" \
    "4 000 modify blocks on 1 980 entities <= 5x 1 000 blocks" "$(ratio modify_4000 modify_1000)x"
target "${seconds[diff_unrelated]} <= 3" "diff of unrelated texts <= 3 seconds" \
    "${seconds[diff_unrelated]} s"
echo

same() { if cmp -s "$1" "$2"; then echo yes; else echo NO; fi; }
echo "checks (not targets):"
round_trip=$(same new.bsp map59.bsp)
echo "  new.bsp equals map59.bsp (an unedited round trip): $round_trip"
echo "  census output equals census.awk's: $(same census.out census-awk.out)"
echo "  purged file equals purge.awk's: $(same purged.txt purged-awk.txt)"
echo "  purge said: $(tr '\n' ' ' <purge.out)"
outputs_same=yes
for map in apply-out/*.bsp; do
    if ! cmp -s "$map" apply-out/map000.bsp; then
        outputs_same=NO
    fi
done
echo "  apply wrote $(find apply-out -name '*.bsp' | wc -l) of $copies maps, all alike:" \
    "$outputs_same; its last line: $(tail -n 1 apply.out)"
echo "  the first against map59.bsp:" \
    "$("$tool" diff map59.bsp apply-out/map000.bsp | grep -c '^[-+~] ') entities differ"
count_ops() { echo "$(grep -c '^- ' "$1") removed, $(grep -c '^+ ' "$1") added," \
    "$(grep -c '^~ ' "$1") changed"; }
echo "  diff 1 %: $(count_ops diff.out); unrelated: $(count_ops diff-unrelated.out)"
for name in export export46 verify rebuild rebuild46 rebuild_huge apply_huge census purge tree apply \
    rules_100 rules_10000; do
    if [ "${status[$name]}" != 0 ]; then
        echo "  $name exited ${status[$name]}: $(head -c 300 "$name.err" | tr '\n' ' ')"
    fi
done
echo "  check found: $(tail -n 1 check.err 2>/dev/null); with definitions: $(tail -n 1 check_defs.err 2>/dev/null)"
for name in diff diff_unrelated; do
    if [ "${status[$name]}" != 1 ]; then
        echo "  $name exited ${status[$name]}, not 1: $(head -c 300 "$name.err" | tr '\n' ' ')"
    fi
done
# The copies are 200 MB each; a new.bsp that differs stays for a look.
rm -f x entities-copy.txt
rm -rf apply-out
if [ "$round_trip" = yes ]; then
    rm -f new.bsp
fi

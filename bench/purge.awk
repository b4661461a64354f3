# The purge's rule in awk, as the baseline for `vantor-bsp purge`: the text is cut into blocks
# ended by "}" lines, and a block is written only when one of its classname lines names another
# classname than the given one. Kept blocks go to standard output as they were read; the counts
# go to standard error.
# usage: awk -v name=CLASSNAME -f purge.awk FILE > KEPT

{
    block = block $0 "\n"
    line = $0
    sub(/[ \t\r\v\f]+$/, "", line)
    first = substr(line, 1, 1)
    if (first == "{") {
        next
    }
    if (first == "}") {
        if (keep) {
            printf "%s", block
            kept++
        } else {
            purged++
        }
        keep = 0
        block = ""
        next
    }
    if (index(line, "\"classname\"") > 0) {
        value = tolower(line)
        at = index(value, "\" \"")
        if (at > 0) {
            value = substr(value, at + 3)
        }
        sub(/"+$/, "", value)
        if (value != name) {
            keep = 1
        }
    }
}

END {
    printf "Purged %d entities of classname <%s>\nThere are now %d entities.\n", purged, name,
           kept > "/dev/stderr"
}

# The census's rule in awk, as the baseline for `vantor-bsp census`: every line is checked as an
# entity line, every line holding "classname" (with its quotes) counts its lower-cased value, and
# the first malformed line ends the count. Prints one "classname<TAB>count" line per classname in
# order of first appearance.
# usage: awk -f census.awk FILE

{
    sub(/[ \t\r\v\f]+$/, "")
    first = substr($0, 1, 1)
    if (first == "{" || first == "}") {
        bad = length($0) > 1
    } else {
        line = $0
        quotes = gsub(/"/, "", line)
        bad = first != "\"" || substr($0, length($0)) != "\"" || index($0, "\" \"") == 0 ||
              quotes != 4
    }
    if (index($0, "\"classname\"") > 0) {
        name = tolower($0)
        at = index(name, "\" \"")
        if (at > 0) {
            name = substr(name, at + 3)
        }
        sub(/"+$/, "", name)
        if (!(name in count)) {
            order[++rows] = name
        }
        count[name]++
    }
    if (bad) {
        exit
    }
}

END {
    for (i = 1; i <= rows; i++) {
        printf "%s\t%d\n", order[i], count[order[i]]
    }
}

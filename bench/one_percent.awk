# Makes the benchmark's second entity text from the first: of every 300 entities one is removed,
# one has the value of its second line changed, and one new entity follows another, so that
# about 1 % of the entities differ, spread over the whole text. Lines keep their CR.
# With at_end=1 the new entities all follow the last one instead, as an editor adds them.
# usage: awk [-v at_end=1] -f one_percent.awk entities.txt > entities-1pct.txt

/^\{/ {
    n++
    line = 0
}
n % 300 == 100 {
    next
}
{
    line++
    if (n % 300 == 200 && line == 3) {
        sub(/"\r?$/, "1&")
    }
    print
}
/^\}/ && n % 300 == 0 {
    if (at_end) {
        added[n] = 1
    } else {
        printf "{\r\n\"classname\" \"info_null\"\r\n\"origin\" \"%d 0 0\"\r\n}\r\n", n
    }
}
END {
    for (k = 300; k <= n; k += 300) {
        if (k in added) {
            printf "{\r\n\"classname\" \"info_null\"\r\n\"origin\" \"%d 0 0\"\r\n}\r\n", k
        }
    }
}

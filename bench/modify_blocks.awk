# Writes a rule file of modify blocks that all match the same entities and each change them, so
# that every block meets every one of them: apply's cost is then blocks times entities.
# usage: awk -v blocks=1000 -f modify_blocks.awk > rules.cfg
BEGIN {
    print "modify:"
    for (i = 0; i < blocks; i++) {
        printf "{\n    match:\n    {\n        \"classname\" \"info_null\"\n    }\n"
        printf "    replace:\n    {\n        \"origin\" \"%d 0 0\"\n    }\n}\n", i
    }
}

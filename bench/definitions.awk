# Writes an FGD file that knows every class and key of an entity text, with made-up classes
# after them up to `classes` in all (5000 unless given), for the check's benchmark.
#   awk -v classes=5000 -f definitions.awk entities.txt >game.fgd
BEGIN { if (classes == "") classes = 5000 }
{ sub(/\r$/, "") }
$0 == "{" { cls = ""; n = 0; next }
$0 == "}" {
    if (cls != "") {
        if (!(cls in known)) { known[cls] = 1; order[++count] = cls }
        for (i = 1; i <= n; i++) if (!((cls, k[i]) in keys)) { keys[cls, k[i]] = 1; list[cls] = list[cls] " " k[i] }
    }
    next
}
{
    split($0, q, "\"")
    k[++n] = q[2]
    if (q[2] == "classname") cls = q[4]
}
END {
    print "@BaseClass = Named [ targetname(target_source) : \"Name\" ]"
    flags = ""
    for (bit = 1; bit <= 32768; bit *= 2) flags = flags " " bit " : \"Flag " bit "\" : 0"
    for (c = 1; c <= count; c++) {
        cls = order[c]
        printf "@PointClass base(Named) = %s : \"A class of the text\" [\n", cls
        m = split(list[cls], names, " ")
        for (i = 1; i <= m; i++) {
            if (names[i] == "spawnflags") printf "  spawnflags(flags) = [%s ]\n", flags
            else if (names[i] != "targetname") printf "  %s(string) : \"%s\"\n", names[i], names[i]
        }
        print "]"
    }
    for (i = count; i < classes; i++) {
        printf "@PointClass base(Named) size(-8 -8 -8, 8 8 8) = generated_%d : \"A class\" [\n", i
        print "  speed(integer) : \"Speed\" : 100"
        print "  style(choices) : \"Style\" : 0 = [ 0 : \"Normal\" 1 : \"Flicker\" ]"
        print "  spawnflags(flags) = [ 1 : \"Off\" : 0 2 : \"Quiet\" : 0 ]"
        print "]"
    }
}

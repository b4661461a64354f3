# Prints a rule file of `blocks` blocks shaped as large server configs are: mostly filters and
# modifies that name an entity by classname and targetname, additions of spawn points and props,
# and a regular expression in one block of a hundred; one pair a line, as servers read them.
#
# usage: awk -v blocks=N -f rule_blocks.awk >FILE
function pair(key, value) { printf "\"%s\" \"%s\"\n", key, value }
function section(name) { if (name != current) { print name ":"; current = name } }
BEGIN {
    split("light light_spot info_target info_null func_door func_button func_wall " \
          "func_breakable trigger_once trigger_multiple trigger_hurt env_sprite env_sound " \
          "ambient_generic path_corner monster_soldier item_health weapon_shotgun prop_dynamic " \
          "func_train", classnames, " ")
    srand(7)
    print "; benchmark rules: " blocks " blocks"
    for (i = 0; i < blocks; i++) {
        kind = i % 10
        classname = classnames[1 + int(rand() * 20)]
        target = "t" (1 + int(rand() * 3000))
        if (i % 100 == 99) {
            section("filter")
            print "{"
            if (i % 200 == 99) {
                pair("classname", "/^weapon_rail/")
            } else {
                pair("targetname", "/^t" (1 + int(rand() * 300)) "[0-9]$/")
            }
            print "}"
        } else if (kind <= 2) {
            section("filter")
            print "{"; pair("classname", classname); pair("targetname", target); print "}"
        } else if (kind == 3) {
            section("filter")
            print "{"; pair("classname", "prop_static")
            pair("model", "models/props/crate" (1 + int(rand() * 40)) ".mdl")
            pair("origin", int(rand() * 8192) - 4096 " " int(rand() * 8192) - 4096 " 0"); print "}"
        } else if (kind <= 6) {
            section("modify")
            print "{"; print "match:"; print "{"; pair("classname", classname)
            pair("targetname", target); print "}"
            if (kind == 6) {
                print "insert:"; print "{"; pair("spawnflags", "1"); print "}"
            } else {
                print "replace:"; print "{"; pair("speed", 100 + i % 300); print "}"
                print "delete:"; print "{"; pair("wait", "4"); print "}"
            }
            print "}"
        } else if (kind <= 8) {
            section("add")
            print "{"; pair("classname", kind == 7 ? "info_player_deathmatch" : "prop_static")
            pair("origin", int(rand() * 8192) - 4096 " " int(rand() * 8192) - 4096 " 64")
            pair("angles", "0 " (i % 360) " 0"); print "}"
        } else {
            section("filter")
            print "{"; pair("hammerid", 100000 + i); print "}"
        }
    }
}

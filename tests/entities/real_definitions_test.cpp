/*
 * Runs the map check against small definition files in the FGD, .def and XML .ent forms, and
 * against the limits of a named engine profile. For each table row, run() writes the files to a
 * temporary folder, loads them in the listed order, checks the map text with them and flattens the
 * problems and the definitions' faults into plain lines. The whole list is compared, so an extra
 * line, a missing one or a changed order fails just as a wrong text does. The limits test goes
 * without definitions and builds a map large enough to break several limits at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "entities/definitions_file.h"
#include "entities/key_roles.h"
#include "entities/map_check.h"
#include "fileio/byte_source.h"
#include "tests/support/temp_dir.h"

namespace vantor::entities {
namespace {

const std::string kWorld = "{\n\"classname\" \"worldspawn\"\n}\n";

// The rows fill this struct by position, so a new field belongs at the end, with a default, or
// every row has to change.
struct DefinitionsCase {
    const char* what;
    // A vector of pairs and not a std::map, because the order decides which class stands: in the
    // row with two files, lamp of b.fgd replaces lamp of a.def, so the key "old" becomes unknown.
    std::vector<std::pair<std::string, std::string>> files;  // name, text; read in this order
    std::string map;
    // In the XML row, for example, five problems of the map come first and the two faults of
    // game.ent follow.
    std::vector<std::string> expected;  // the check's lines, then the definitions' faults
    // Left at its default except in the last row, where EngineFamily::Other turns "notsingle" into
    // an unknown key; the row before it accepts the same key under the default settings.
    CheckSettings settings = {};
};

// Reads the files as the tool does and checks the map with them: "LINE: TEXT [name]" for each
// problem, then "FILE:LINE: TEXT" for each fault of the definitions.
std::vector<std::string> run(const DefinitionsCase& c) {
    // Declared first so that the folder outlives the loading below. The returned lines own their
    // text and need neither the folder nor the loaded definitions.
    test::TempDir dir;
    std::vector<std::string> paths;
    for (const auto& [name, text] : c.files) {
        test::writeFile(dir.file(name), text);
        paths.push_back(dir.file(name));
    }
    const LoadedDefinitions loaded = loadDefinitionsFiles(paths);
    // An expectation and not an assertion: a failed read is recorded and the run goes on, so the
    // row's own comparison is reported too.
    EXPECT_FALSE(loaded.readError.isSet());
    fileio::MemorySource source(c.map);
    ProblemPolicy policy;
    // This kind is switched off, so no expected list has to mention it; the other kinds keep what
    // a fresh policy gives them.
    policy.ignore(ProblemKind::UntargetedName);
    // The definitions are passed by pointer, so loaded has to stay alive during the call. The
    // limits test passes null here to check without definitions.
    const MapCheckResult result = checkEntityText(source, &loaded.definitions, policy, c.settings);
    std::vector<std::string> lines;
    for (const Problem& problem : result.problems) {
        lines.push_back(std::to_string(problem.line) + ": " + problem.text + " [" +
                        std::string(infoOf(problem.kind).name) + "]");
    }
    for (const DefinitionsFault& fault : loaded.faults) {
        // Cuts off the temporary folder, whose path the table cannot know. For a name without a
        // slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
        const std::string file = fault.file.substr(fault.file.rfind('/') + 1);
        lines.push_back(file + ":" + std::to_string(fault.line) + ": " + fault.message);
    }
    return lines;
}

// Rows mix values that must pass with values that must be reported. In the first row spawnflags 36
// is 4 from the base Monster plus 32 from monster_grunt and passes, while 1 is neither; skin takes
// 0 from the base and 1 from the class, so 2 fails. In the XML row a flag gives its bit as a
// position: 0 and 3 stand for the values 1 and 8, so 11 = 1 + 2 + 8 leaves 2 over, and the message
// names that value.
TEST(RealDefinitions, AnUneditedMapShowsNoFalseAlarm) {
    const std::vector<DefinitionsCase> cases = {
        {"a class's flags and keys add to its base's",
         {{"game.fgd",
           "@SolidClass = worldspawn [ ]\n"
           "@BaseClass = Monster [ spawnflags(Flags) = [ 4 : \"MonsterClip\" : 0 ] "
           "skin(choices) : \"Skin\" : 0 = [ 0 : \"Plain\" ] ]\n"
           "@PointClass base(Monster) = monster_grunt [ spawnflags(Flags) = [ 32 : \"Leader\" : 0 "
           "] "
           "skin(choices) = [ 1 : \"Camo\" ] ]\n"}},
         kWorld + "{\n\"classname\" \"monster_grunt\"\n\"spawnflags\" \"36\"\n\"skin\" \"0\"\n}\n"
                  "{\n\"classname\" \"monster_grunt\"\n\"spawnflags\" \"1\"\n\"skin\" \"2\"\n}\n",
         {"11: entity 3 (monster_grunt): spawnflags \"1\" sets bit 1, which class "
          "\"monster_grunt\" does not define [unknown-spawnflag]",
          "12: entity 3 (monster_grunt): skin \"2\" is not one of its values (0, 1) [bad-choice]"}},
        {"the definitions' type wins over the rule of the key's name",
         {{"game.fgd",
           "@SolidClass = worldspawn [ ]\n"
           "@PointClass = lamp [ color(choices) : \"Colour\" : 0 = [ 0 : \"Red\" 1 : \"Blue\" ] "
           "angles(string) : \"Note\" _color(color255) : \"Tint\" ]\n"}},
         kWorld + "{\n\"classname\" \"lamp\"\n\"color\" \"1\"\n\"angles\" \"up\"\n"
                  "\"_color\" \"255 128 0 200\"\n}\n"
                  "{\n\"classname\" \"lamp\"\n\"color\" \"1 1 1\"\n\"_color\" \"red\"\n}\n",
         {"12: entity 3 (lamp): color \"1 1 1\" is not one of its values (0, 1) [bad-choice]",
          "13: entity 3 (lamp): _color \"red\" should be three numbers [bad-vector]"}},
        {"keys compare ignoring case, as engines read them",
         {{"game.fgd",
           "@SolidClass = worldspawn [ ]\n@PointClass = dust [ enableDust(integer) : \"On\" ]\n"}},
         kWorld + "{\n\"classname\" \"dust\"\n\"enabledust\" \"1\"\n\"Origin\" \"0 0\"\n"
                  "\"ENABLEDUST\" \"x\"\n}\n",
         {"7: entity 2 (dust): Origin \"0 0\" should be three numbers [bad-vector]",
          "8: entity 2 (dust) gives key \"ENABLEDUST\" a second time (first on line 6) "
          "[duplicate-key]",
          "8: entity 2 (dust): ENABLEDUST \"x\" should be a whole number [bad-number]"}},
        {"several files add up in order, a later class replacing an earlier one",
         {{"a.def",
           "/*QUAKED worldspawn (0 0 0) ?\n*/\n/*QUAKED lamp (0 0 0) (0 0 0) (8 8 8)\n"
           "\"old\" a key\n*/\n"},
          {"b.fgd",
           "@BaseClass = Lit [ light(integer) ]\n"
           "@PointClass base(Lit) = lamp [ new(string) ]\n"}},
         kWorld + "{\n\"classname\" \"lamp\"\n\"new\" \"1\"\n\"light\" \"1\"\n\"old\" \"1\"\n}\n",
         {"8: entity 2 (lamp): class \"lamp\" has no key \"old\" [unknown-key]"}},
        {"link keys come from the definitions and the numbered targets",
         {{"game.fgd",
           "@SolidClass = worldspawn [ ]\n"
           "@PointClass = cam [ lookat(target_destination) name(target_source) "
           "filter(target_name_or_class) ]\n"}},
         kWorld + "{\n\"classname\" \"cam\"\n\"name\" \"spot\"\n\"lookat\" \"spot\"\n"
                  "\"target2\" \"nowhere\"\n\"filter\" \"info_null\"\n}\n"
                  "{\n\"classname\" \"cam\"\n\"name\" \"spot\"\n}\n",
         {"8: entity 2 (cam): class \"cam\" has no key \"target2\" [unknown-key]",
          "8: entity 2 (cam): target2 \"nowhere\" names no entity's targetname [unknown-target]",
          "13: entity 3 (cam): name \"spot\" is also given to entity 2 (cam) (line 6) "
          "[shared-targetname]"}},
        {"the FGD forms of real files",
         {{"game.fgd",
           "@SolidClass = worldspawn : \"The world\" : \"http://example.org/help\" [ ]\n"
           "@PointClass = light : \"A light\" + [\n"
           "  light(integer) : Brightness : 300 : \"How bright,\n  over two lines\"\n"
           "  style(choices) : Style = [ 0 : Normal 10 : Fluorescent flicker ]\n"
           "  spawnflags(flags) = [ 1 : \"Start off\" : 0 : \"Lit when triggered\" ]\n"
           "  wait(float)\n"
           "]\n"}},
         kWorld + "{\n\"classname\" \"light\"\n\"light\" \"200\"\n\"style\" \"10\"\n"
                  "\"spawnflags\" \"1\"\n\"wait\" \"w\"\n}\n",
         {"9: entity 2 (light): wait \"w\" should be a number [bad-number]"}},
        {"a .def whose keys stand in a PROPERTIES section",
         {{"game.def",
           "/*QUAKED worldspawn (0 0 0) ?\n*/\n"
           "/*QUAKED item (0 0 1) (-8 -8 -8) (8 8 8) SUSPEND\n"
           "------ PROPERTIES ------\nwait : seconds\nrandom: spread\n"
           "------ SPAWNFLAGS ------\nSUSPEND : floats\n*/\n"}},
         kWorld +
             "{\n\"classname\" \"item\"\n\"wait\" \"1\"\n\"random\" \"1\"\n\"suspend\" \"1\"\n}\n",
         {"8: entity 2 (item): class \"item\" has no key \"suspend\" [unknown-key]"}},
        {"the XML .ent definitions",
         {{"game.ent",
           "<?xml version=\"1.0\"?>\n<classes>\n"
           "<list name=\"style\"><item name=\"Normal\" value=\"0\"/>"
           "<item name=\"Flicker\" value=\"1\"/></list>\n"
           "<group name=\"worldspawn\" color=\"0 0 0\">The world</group>\n"
           "<point name=\"light\" color=\"0 1 0\" box=\"-8 -8 -8 8 8 8\">A light\n"
           "<integer key=\"light\" name=\"Brightness\" value=\"300\">how bright</integer>\n"
           "<style key=\"style\" name=\"Style\"/>\n<targetname key=\"targetname\" name=\"Name\"/>\n"
           "<target key=\"aim\" name=\"Aim at\"/>\n"
           "<flag key=\"START_OFF\" name=\"Start off\" bit=\"0\"/>\n"
           "<flag key=\"QUIET\" name=\"Quiet\" bit=\"3\"/>\n"
           "<flag key=\"WRONG\" name=\"Wrong\" bit=\"x\"/>\n"
           "</point>\n<brush name=\"odd\"/>\n</classes>\n"}},
         kWorld + "{\n\"classname\" \"light\"\n\"light\" \"bright\"\n\"style\" \"2\"\n"
                  "\"spawnflags\" \"11\"\n\"targetname\" \"l\"\n\"aim\" \"l\"\n\"aim2\" \"l\"\n}\n"
                  "{\n\"classname\" \"func_wall\"\n}\n",
         {"6: entity 2 (light): light \"bright\" should be a whole number [bad-number]",
          "7: entity 2 (light): style \"2\" is not one of its values (0, 1) [bad-choice]",
          "8: entity 2 (light): spawnflags \"11\" sets bit 2, which class \"light\" does not "
          "define [unknown-spawnflag]",
          "11: entity 2 (light): class \"light\" has no key \"aim2\"; did you mean \"aim\"? "
          "[unknown-key]",
          "14: entity 3: the definitions know no class \"func_wall\" [unknown-class]",
          "game.ent:12: flag \"WRONG\" of class \"light\" should give its bit as 0 to 31; it is "
          "skipped",
          "game.ent:14: <brush> is no class; it is skipped"}},
        {"faults in line order, the bases' among the readers'",
         {{"game.fgd",
           "@PointClass base(Gone) = a [ ]\n@PointClass = b [ k(]\n"
           "@PointClass base(Lost) = c [ ]\n"}},
         kWorld,
         {"2: entity 1: the definitions know no class \"worldspawn\" [unknown-class]",
          "game.fgd:1: class \"a\" names the unknown base \"Gone\"",
          "game.fgd:2: class \"b\": expected the type of key \"k\", found \"]\"; key \"k\" is "
          "skipped",
          "game.fgd:3: class \"c\" names the unknown base \"Lost\""}},
        {"keys every entity of the family may carry, whatever the class lists",
         {{"game.fgd", "@SolidClass = worldspawn [ ]\n@PointClass = item [ ]\n"}},
         kWorld + "{\n\"classname\" \"item\"\n\"angle\" \"90\"\n\"target\" \"t\"\n"
                  "\"targetname\" \"t\"\n\"notsingle\" \"1\"\n\"gametype\" \"ffa\"\n"
                  "\"model\" \"m\"\n}\n",
         {"11: entity 2 (item): class \"item\" has no key \"model\" [unknown-key]"}},
        {"an engine without game-type filters",
         {{"game.fgd", "@SolidClass = worldspawn [ ]\n@PointClass = item [ ]\n"}},
         kWorld + "{\n\"classname\" \"item\"\n\"notsingle\" \"1\"\n}\n",
         {"6: entity 2 (item): class \"item\" has no key \"notsingle\" [unknown-key]"},
         {limitProfiles().front(), EngineFamily::Other}},
    };
    // The trace puts the row's name into a failure message, and EXPECT_EQ lets the remaining rows
    // run after one has failed.
    for (const DefinitionsCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c), c.expected);
    }
}

// Breaks three moraine limits in one map: the size of the whole text, the pairs of an entity and
// the length of a value. The last two are broken by every one of the 300 added entities, which
// makes the total number of problems easy to work out.
TEST(RealDefinitions, LimitsProfilesNameWhatAnEngineTakes) {
    CheckSettings moraine;
    // The dereference needs a known profile name, since limitsNamed returns null for others, as
    // the last line of this test shows.
    moraine.limits = *limitsNamed("moraine");
    std::string entity = "{\n\"classname\" \"info_null\"\n";
    // These 65 keys and the classname make 66 pairs, two more than the 64 allowed.
    for (int i = 0; i < 65; ++i) {
        // Only k0 gets a long value, 1100 bytes against the 1023 allowed; k1 to k64 get one byte
        // each, so they add pairs but no problems of their own.
        entity +=
            "\"k" + std::to_string(i) + "\" \"" + std::string(i == 0 ? 1100 : 1, 'v') + "\"\n";
    }
    entity += "}\n";
    std::string map = kWorld;
    // Each entity is 1767 bytes long, so 300 of them and the 29 bytes of kWorld make 530129; the
    // expected message counts one more, 530130.
    for (int i = 0; i < 300; ++i) {
        map += entity;
    }
    fileio::MemorySource source(map);
    ProblemPolicy policy;
    // With null definitions the invented keys k0 to k64 raise no unknown-key problems, which the
    // exact count below relies on.
    const MapCheckResult result = checkEntityText(source, nullptr, policy, moraine);
    std::vector<std::string> first;
    for (const Problem& problem : result.problems) {
        // Three are enough to see each kind of message once: the one for the whole text and the
        // two of entity 2. The other 299 entities repeat that pair.
        if (first.size() < 3) {
            first.push_back(std::to_string(problem.line) + ": " + problem.text);
        }
    }
    // The line shows what each problem is tied to: 1 for the whole text, 4 for the opening brace
    // of entity 2, and 6 for the key with the long value.
    EXPECT_EQ(first, (std::vector<std::string>{
                         "1: the entity text takes 530130 bytes; the moraine limits allow 262143",
                         "4: entity 2 (info_null) has 66 pairs; the moraine limits allow 64",
                         "6: entity 2 (info_null): the value of key \"k0\" is 1100 bytes long; "
                         "the moraine limits allow 1023"}));
    // One problem for the size and two for each of the 300 entities, 601 in all. So worldspawn
    // raises none, and neither does the number of entities, 301.
    EXPECT_EQ(result.problems.size(), 1u + 2u * 300u);
    // "none" is a profile that exists, with 0 as its entity limit, whereas an unknown name gives a
    // null pointer. A caller has to tell the two apart before it dereferences.
    EXPECT_EQ(limitsNamed("none")->entities, 0);
    EXPECT_EQ(limitsNamed("nothing"), nullptr);
}

}  // namespace
}  // namespace vantor::entities

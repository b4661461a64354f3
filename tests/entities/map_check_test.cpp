/*
 * Runs the map checker over small entity texts in memory and over files on disk, and compares the
 * problems found with expected lines written out in full. Most tests pass a text through check()
 * and its result through problemLines(), so that line, severity, wording, name and order are
 * compared at once. The tests with class definitions read a short FGD or DEF text and resolve it
 * before they check a map against it. One test compares a file read in small parts with the same
 * file read whole, and the last looks up problem kinds by name.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "entities/definitions_reader.h"
#include "entities/map_check.h"
#include "fileio/byte_source.h"
#include "tests/support/temp_dir.h"

namespace vantor::entities {
namespace {

// "LINE: severity: text [name]" for each problem, as the tool prints them after the file name.
std::vector<std::string> problemLines(const MapCheckResult& result) {
    // The order of result.problems is kept and nothing is sorted here, so a comparison with an
    // expected list also fails when the right problems come in the wrong order.
    std::vector<std::string> lines;
    for (const Problem& problem : result.problems) {
        lines.push_back(std::to_string(problem.line) + ": " +
                        std::string(severityName(problem.severity)) + ": " + problem.text + " [" +
                        std::string(infoOf(problem.kind).name) + "]");
    }
    return lines;
}

// Makes a new source for each call, so one text can be checked several times, as the policy test
// does. With null definitions there are no classes to compare with, and unknown classes or keys
// bring no problem.
MapCheckResult check(const std::string& text, const EntityDefinitions* definitions = nullptr,
                     const ProblemPolicy& policy = {}) {
    fileio::MemorySource source(text);
    return checkEntityText(source, definitions, policy);
}

const std::string kWorld = "{\n\"classname\" \"worldspawn\"\n}\n";

// The text is a std::string because some cases hold zero bytes, at which a plain C string would
// end. Those parts are built with an explicit length.
struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> expected;
};

TEST(MapCheck, FindsEveryProblemOfTheTextWithItsLine) {
    std::string manyKeys;
    for (int i = 0; i < 40; ++i) {
        manyKeys += "\"k" + std::to_string(i) + "\" \"v\"\n";
    }
    // In the zero-byte case the length 26 takes in the literal's closing zero after its 25 bytes.
    // That last zero brings no problem, as in the unedited export; the one inside "light" does,
    // and the line is then judged as if it ended there, hence the second error. An entity broken
    // by a grammar fault is not reported for a missing classname as well.
    const std::vector<Case> cases = {
        {"a clean map", kWorld + "{\n\"classname\" \"light\"\n\"origin\" \"1 -2.5 3e1\"\n}\n", {}},
        {"an unedited export: the last line's zero byte ends the text",
         kWorld + std::string("\0", 1),
         {}},
        {"every grammar fault, each at its line, the reading going on at the next { (the stray } "
         "on line 9 is passed over with the broken entity)",
         "\n" + kWorld + "{\n\"a\"\t\"b\"\n\"c\" \"d\"\n}\n}\n{\n\"x\" \"y\" \"\n}\n",
         {"1: error: Line should be a single { [syntax]",
          "6: error: Line should be of the format: \"<string>\" \"<string\" [syntax]",
          "11: error: Line should contain exactly 4 \"'s, it has 5 [syntax]"}},
        {"a { inside an entity opens the next one; the first is checked as far as it was read",
         kWorld + "{\n\"origin\" \"0\"\n{\n\"classname\" \"light\"\n\"origin\" \"0 0\"\n}\n",
         {"5: warning: entity 2: origin \"0\" should be three numbers [bad-vector]",
          "6: error: Line should start with a \" [syntax]",
          "8: warning: entity 3 (light): origin \"0 0\" should be three numbers [bad-vector]"}},
        {"a zero byte before the last line",
         kWorld + std::string("{\n\"classname\" \"li\0ght\"\n}\n", 26),
         {"5: error: Line should hold no zero byte: a map's entities would end there [zero-byte]",
          "5: error: Line should end with a \" [syntax]"}},
        {"text after the last entity, empty lines included",
         kWorld + "\n\njunk\n",
         {"4: warning: text after the last entity [text-after-end]"}},
        {"an entity never closed",
         kWorld + "{\n\"classname\" \"light\"\n",
         {"4: warning: entity 2 is never closed [unclosed-entity]"}},
        {"an entity without classname",
         kWorld + "{\n\"origin\" \"0 0 0\"\n}\n",
         {"4: warning: entity 2 has no classname [missing-classname]"}},
        {"a key given twice",
         kWorld + "{\n\"classname\" \"light\"\n\"light\" \"1\"\n\"light\" \"2\"\n}\n",
         {"7: warning: entity 2 (light) gives key \"light\" a second time (first on line 6) "
          "[duplicate-key]"}},
        {"a key given again among many, ignoring case: before and after they are hashed",
         kWorld + "{\n\"classname\" \"light\"\n" + manyKeys +
             "\"K3\" \"v\"\n\"k39\" \"v\"\n\"Classname\" \"x\"\n}\n",
         {"46: warning: entity 2 (light) gives key \"K3\" a second time (first on line 9) "
          "[duplicate-key]",
          "47: warning: entity 2 (light) gives key \"k39\" a second time (first on line 45) "
          "[duplicate-key]",
          "48: warning: entity 2 (light) gives key \"Classname\" a second time (first on line 5) "
          "[duplicate-key]"}},
        {"no worldspawn",
         "{\n\"classname\" \"light\"\n}\n",
         {"1: warning: the map has no worldspawn entity [missing-worldspawn]"}},
        {"worldspawn not first, and given twice",
         "{\n\"classname\" \"light\"\n}\n" + kWorld + kWorld,
         {"5: warning: entity 2 (worldspawn) should be the first entity [worldspawn-not-first]",
          "8: warning: entity 3 (worldspawn) is a second worldspawn; the first is entity 2 (line "
          "5) [duplicate-worldspawn]"}},
        {"targets and targetnames",
         kWorld + "{\n\"classname\" \"trigger\"\n\"target\" \"door\"\n\"killtarget\" \"gone\"\n}\n"
                  "{\n\"classname\" \"door\"\n\"targetname\" \"door\"\n}\n"
                  "{\n\"classname\" \"door\"\n\"targetname\" \"door\"\n}\n"
                  "{\n\"classname\" \"lamp\"\n\"targetname\" \"lonely\"\n\"target\" \"\"\n}\n",
         {"7: warning: entity 2 (trigger): killtarget \"gone\" names no entity's targetname "
          "[unknown-target]",
          "15: note: entity 4 (door): targetname \"door\" is also given to entity 3 (door) (line "
          "11) [shared-targetname]",
          "19: note: entity 5 (lamp): no link key names targetname \"lonely\" "
          "[untargeted-name]"}},
        {"values of the usual keys",
         kWorld + "{\n\"classname\" \"x\"\n\"origin\" \"0 0\"\n\"angles\" \"0 90 0 0\"\n"
                  "\"mins\" \"-8 -8 a\"\n\"maxs\" \" 8  8 8 \"\n\"_color\" \"1 1 .5\"\n"
                  "\"color\" \"red\"\n\"angle\" \"east\"\n\"angle\" \"-90.\"\n"
                  "\"spawnflags\" \"1.0\"\n\"spawnflags\" \"-1\"\n}\n",
         {"6: warning: entity 2 (x): origin \"0 0\" should be three numbers [bad-vector]",
          "7: warning: entity 2 (x): angles \"0 90 0 0\" should be three numbers [bad-vector]",
          "8: warning: entity 2 (x): mins \"-8 -8 a\" should be three numbers [bad-vector]",
          "11: warning: entity 2 (x): color \"red\" should be three numbers [bad-vector]",
          "12: warning: entity 2 (x): angle \"east\" should be a number [bad-number]",
          "13: warning: entity 2 (x) gives key \"angle\" a second time (first on line 12) "
          "[duplicate-key]",
          "14: warning: entity 2 (x): spawnflags \"1.0\" should be a whole number [bad-number]",
          "15: warning: entity 2 (x) gives key \"spawnflags\" a second time (first on line 14) "
          "[duplicate-key]"}},
    };
    // A value without an expected line is part of the check too: " 8  8 8 " and "1 1 .5" pass as
    // three numbers and "-1" as a whole number, while the empty target of the lamp is not looked
    // up as a name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.text);
        const MapCheckResult result = check(c.text);
        EXPECT_TRUE(result.readable());
        EXPECT_EQ(problemLines(result), c.expected);
    }
}

TEST(MapCheck, CountsLinesAndEntitiesAndWarnsAboveAThousandEntities) {
    const std::string entity = "{\n\"classname\" \"info_null\"\n}\n";
    std::string text = kWorld;
    for (int i = 0; i < 1000; ++i) {
        text += entity;
    }
    const MapCheckResult result = check(text);
    EXPECT_EQ(result.entityCount, 1001);
    EXPECT_EQ(result.lineCount, 3003);
    EXPECT_EQ(problemLines(result),
              (std::vector<std::string>{
                  "3001: warning: the map has 1001 entities; a multiplayer map should keep below "
                  "1000 [too-many-entities]"}));
    // Without its last entity the map has exactly 1000, which brings no warning yet.
    EXPECT_TRUE(check(text.substr(0, text.size() - entity.size())).problems.empty());
}

// The class light gets targetname and target from its two bases, func_door targetname alone. Only
// light lists spawnflags, bits 1 and 4, and its style allows 0 and 10. The map size gives the
// range for origins, and "unique" turns a repeated targetname into a warning, where it is a note
// without definitions.
const char* const kFgd = R"(
@mapsize(-4096, 4096)
@BaseClass = Named [ targetname(target_source) unique : "Name" ]
@BaseClass = Targets [ target(target_destination) : "Target" ]
@SolidClass = worldspawn [ wad(string) ]
@PointClass base(Named, Targets) = light [
    style(choices) : "Style" : 0 = [ 0 : "Normal" 10 : "Flicker" ]
    light(integer) : "Brightness" : 300
    spawnflags(flags) = [ 1 : "Start off" : 0  4 : "Quiet" : 0 ]
]
@SolidClass base(Named) = func_door [ speed(float) : "Speed" ]
)";

// Expects no faults from the reading or from resolve(), so a slip in kFgd shows here and not only
// as odd problems in a map. The checks are EXPECT because a fatal ASSERT can stand only in a
// function that returns void.
EntityDefinitions fgdDefinitions() {
    EntityDefinitions definitions;
    std::vector<DefinitionsFault> faults;
    readFgdFile(kFgd, "game.fgd", definitions, faults);
    EXPECT_TRUE(faults.empty());
    EXPECT_TRUE(definitions.resolve().empty());
    return definitions;
}

TEST(MapCheck, ChecksClassesKeysChoicesAndFlagsAgainstTheDefinitions) {
    const EntityDefinitions definitions = fgdDefinitions();
    // The spawnflags 13 are 8 + 4 + 1; light defines 4 and 1, so 8 alone is named. Some pairs must
    // bring no unknown-key line: "_generator", "model" and "origin", which their classes do not
    // list, and "bogus", whose class is itself unknown.
    const std::string text =
        "{\n\"classname\" \"worldspawn\"\n\"wad\" \"a.wad\"\n\"_generator\" \"x\"\n}\n"
        "{\n\"classname\" \"ligth\"\n\"bogus\" \"1\"\n}\n"
        "{\n\"classname\" \"light\"\n\"targetnmae\" \"a\"\n\"style\" \"7\"\n\"style\" \"10\"\n"
        "\"spawnflags\" \"13\"\n\"light\" \"bright\"\n\"origin\" \"0 0 5000\"\n"
        "\"targetname\" \"d\"\n\"target\" \"d\"\n}\n"
        "{\n\"classname\" \"func_door\"\n\"model\" \"*1\"\n\"targetname\" \"d\"\n"
        "\"speed\" \"fast\"\n\"spawnflags\" \"256\"\n}\n";
    EXPECT_EQ(problemLines(check(text, &definitions)),
              (std::vector<std::string>{
                  "7: warning: entity 2: the definitions know no class \"ligth\"; did you mean "
                  "\"light\"? [unknown-class]",
                  "12: warning: entity 3 (light): class \"light\" has no key \"targetnmae\"; did "
                  "you mean \"targetname\"? [unknown-key]",
                  "13: warning: entity 3 (light): style \"7\" is not one of its values (0, 10) "
                  "[bad-choice]",
                  "14: warning: entity 3 (light) gives key \"style\" a second time (first on line "
                  "13) [duplicate-key]",
                  "15: warning: entity 3 (light): spawnflags \"13\" sets bit 8, which class "
                  "\"light\" does not define [unknown-spawnflag]",
                  "16: warning: entity 3 (light): light \"bright\" should be a whole number "
                  "[bad-number]",
                  "17: warning: entity 3 (light): origin \"0 0 5000\" lies outside the map, whose "
                  "coordinates run from -4096 to 4096 [outside-map]",
                  "24: warning: entity 4 (func_door): targetname \"d\" is also given to entity 3 "
                  "(light) (line 18), and must be unique [duplicate-targetname]",
                  "25: warning: entity 4 (func_door): speed \"fast\" should be a number "
                  "[bad-number]",
                  "26: warning: entity 4 (func_door): spawnflags \"256\" sets bit 256, which "
                  "class \"func_door\" does not define [unknown-spawnflag]",
              }));
}

TEST(MapCheck, KnowsTheSkillFlagsOfDefClasses) {
    // The words after the sizes name flags from bit 1 up, so ROTTEN is 1 and MEGA is 2. The first
    // entity's 1794 is 1024 + 512 + 256 + 2, the three skill flags and MEGA, and passes although
    // the class text does not list the skill flags. The second entity's 4 is the bit after MEGA
    // and is reported.
    EntityDefinitions definitions;
    std::vector<DefinitionsFault> faults;
    readDefFile(
        "/*QUAKED worldspawn (0 0 0) ?\n*/\n"
        "/*QUAKED item_health (.3 .3 1) (-16 -16 -16) (16 16 16) ROTTEN MEGA\n*/\n",
        "game.def", definitions, faults);
    definitions.resolve();
    const std::string text = kWorld +
                             "{\n\"classname\" \"item_health\"\n\"spawnflags\" \"1794\"\n}\n"
                             "{\n\"classname\" \"item_health\"\n\"spawnflags\" \"4\"\n}\n";
    EXPECT_EQ(problemLines(check(text, &definitions)),
              (std::vector<std::string>{
                  "10: warning: entity 3 (item_health): spawnflags \"4\" sets bit 4, which class "
                  "\"item_health\" does not define [unknown-spawnflag]"}));
}

TEST(MapCheck, ThePolicyRaisesLowersAndSilencesProblemsByName) {
    const std::string text = "{\n\"classname\" \"light\"\n\"targetname\" \"a\"\n}\n";
    ProblemPolicy policy;
    policy.setSeverity(ProblemKind::UntargetedName, Severity::Error);
    policy.ignore(ProblemKind::MissingWorldspawn);
    EXPECT_EQ(problemLines(check(text, nullptr, policy)),
              (std::vector<std::string>{"3: error: entity 1 (light): no link key "
                                        "names targetname \"a\" [untargeted-name]"}));
    ProblemPolicy warningsUp;
    warningsUp.setMinimum(Severity::Warning);
    EXPECT_EQ(problemLines(check(text, nullptr, warningsUp)),
              (std::vector<std::string>{
                  "1: warning: the map has no worldspawn entity [missing-worldspawn]"}));
}

TEST(MapCheck, PairsBeforeTheClassnameAreCheckedWithItsClassAndTheFirstClassnameCounts) {
    const std::string text =
        kWorld +
        "{\n\"origin\" \"1 2\"\n\"targetname\" \"a\"\n\"classname\" \"light\"\n"
        "\"origin\" \"0 0 0\"\n}\n"
        "{\n\"classname\" \"\"\n\"classname\" \"light\"\n}\n";
    EXPECT_EQ(problemLines(check(text)),
              (std::vector<std::string>{
                  "5: warning: entity 2 (light): origin \"1 2\" should be three numbers "
                  "[bad-vector]",
                  "6: note: entity 2 (light): no link key names targetname \"a\" "
                  "[untargeted-name]",
                  "8: warning: entity 2 (light) gives key \"origin\" a second time (first on "
                  "line 5) [duplicate-key]",
                  "10: warning: entity 3 has no classname [missing-classname]",
                  "12: warning: entity 3 gives key \"classname\" a second time (first on line "
                  "11) [duplicate-key]",
              }));
}

// A text whose problems reach across any cut: worldspawns, targetnames and targets far apart,
// classnames after other pairs, more than a thousand entities.
std::string linkedText(int entities) {
    // The worldspawn is one of the entities counted, so 1500 gives 1499 more after it.
    std::string text = kWorld;
    for (int i = 1; i < entities; ++i) {
        const std::string n = std::to_string(i);
        text += "{\n";
        // Entities 1, 6, 11 and so on by i get their classname further down, after pairs that must
        // wait for it.
        if (i % 5 != 1) {
            text += "\"classname\" \"" + std::string(i % 3 == 0 ? "light" : "func_door") + "\"\n";
        }
        // Targetnames run from t0 to t36 and so repeat, while targets run from t0 to t52. For i =
        // 6 the target is t42, which no entity has as its name.
        text += "\"targetname\" \"t" + std::to_string(i % 37) + "\"\n";
        text += "\"target\" \"t" + std::to_string((i * 7) % 53) + "\"\n";
        // The first origin has two numbers and the second repeats the key, so each of these
        // entities has a bad vector and a duplicate key.
        if (i % 4 == 0) {
            text += "\"origin\" \"" + n + " 0\"\n\"origin\" \"" + n + " 0 0\"\n";
        }
        if (i % 5 == 1) {
            // An odd i gives "ligth", a class the definitions do not know, and an even one an
            // empty classname.
            text += "\"classname\" \"" + std::string(i % 2 == 0 ? "" : "ligth") + "\"\n";
        }
        // A multiple of 400 is also one of 5, so the entity already has a classname and this line
        // is a second one, not another worldspawn.
        if (i % 400 == 0) {
            text += "\"classname\" \"worldspawn\"\n";
        }
        text += "\"spawnflags\" \"" + std::to_string(i % 9) + "\"\n}\n";
    }
    return text;
}

TEST(MapCheck, AFileCheckedInPartsHasTheProblemsOfOneReading) {
    const EntityDefinitions definitions = fgdDefinitions();
    const std::string linked = linkedText(1500);
    // The inserted text goes in at a third of the bytes, wherever in an entity that falls. Its
    // zero byte needs the explicit length 13, or the string would end at it.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"problems that link entities across the parts", linked},
        {"an unedited export, its zero byte last", linked + std::string("\0", 1)},
        {"grammar faults and a zero byte in the middle, read again in one piece",
         linked.substr(0, linked.size() / 3) + "junk\n{\n\"a\" \"b\n}\n" +
             std::string("{\n\"k\" \"v\0\"\n}\n", 13) + linked.substr(linked.size() / 3)},
        {"a text that ends inside an entity", linked + "{\n\"classname\" \"light\"\n"},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        test::writeFile(dir.file("entities.txt"), c.text);
        // The cast gives both elements of the braced list one type; a bare nullptr beside a
        // pointer would not let the loop deduce it.
        for (const EntityDefinitions* with :
             {static_cast<const EntityDefinitions*>(nullptr), &definitions}) {
            // The two calls differ only in their last argument: the largest limit for the reading
            // in one piece, 256 for the one in parts.
            const MapCheckResult whole = checkEntityFile(dir.file("entities.txt"), with, {}, {},
                                                         std::numeric_limits<std::int64_t>::max());
            const MapCheckResult parts =
                checkEntityFile(dir.file("entities.txt"), with, {}, {}, 256);
            ASSERT_TRUE(parts.readable()) << c.what;
            // Guards the comparisons below: two empty results would also be equal and prove
            // nothing.
            EXPECT_GT(whole.problems.size(), 1000u) << c.what;
            EXPECT_EQ(problemLines(parts), problemLines(whole)) << c.what;
            EXPECT_EQ(parts.lineCount, whole.lineCount) << c.what;
            EXPECT_EQ(parts.entityCount, whole.entityCount) << c.what;
        }
    }
}

TEST(ProblemKinds, EveryNameLeadsBackToItsKind) {
    // The loop takes its kinds from problemKinds(), so a kind added there is tested without a
    // change here. Two kinds sharing a name would fail, since a name leads to one kind only.
    for (const ProblemKindInfo& info : problemKinds()) {
        SCOPED_TRACE(std::string(info.name));
        EXPECT_EQ(problemKindNamed(info.name), info.kind);
    }
    // Names are matched with their case: "syntax" is a kind, "Syntax" is not, and an unknown name
    // gives nullopt.
    EXPECT_EQ(problemKindNamed("Syntax"), std::nullopt);
}

}  // namespace
}  // namespace vantor::entities

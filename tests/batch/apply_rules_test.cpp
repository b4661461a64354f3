/*
 * Checks the rule engine in memory, without the command line: rule text is parsed into rules,
 * these run in order over the entities of a text, and the result is an output text plus a report
 * with totals and one log per rule. Most tests go through applyTo and compare whole output texts
 * byte for byte. Two build the steps by hand, one to join several rule files into one set, the
 * other to feed entities to the applier while the text is still being read. That second path must
 * agree with applyRules on the same input.
 */
#include "batch/apply_rules.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "fileio/byte_source.h"
#include "tests/batch/text_of.h"

using namespace vantor;
using test::textOf;

namespace {

// What is left of one run: the parsed rules and the entity text are temporaries inside applyTo,
// gone by the time a test looks at this.
struct Applied {
    batch::ApplyReport report;
    std::string output;
};

Applied applyTo(const std::string& rules, const std::string& entities) {
    Applied applied;
    applied.report = batch::applyRules(batch::parseRules(rules), textOf(entities), &applied.output);
    return applied;
}

// An entity in the form apply writes a changed one, so that kept and rewritten entities compare
// alike.
std::string entity(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    // The pairs are a list and not a map, so their order and repeated keys survive; kButton needs
    // both for its two OnPressed pairs. Nothing is escaped. For example {{"a", "b"}} gives the
    // three lines {, "a" "b" and }, each ended by CR LF.
    std::string text = "{\r\n";
    for (const auto& [key, value] : pairs) {
        text += std::string("\"") + key + "\" \"" + value + "\"\r\n";
    }
    return text + "}\r\n";
}

const std::string kWorld = entity({{"classname", "worldspawn"}});
// Speed and wait are there to be changed or deleted, and targetname gives the expressions
// something to search that differs from the classname.
const std::string kDoor =
    entity({{"classname", "func_door"}, {"targetname", "door_1"}, {"wait", "4"}, {"speed", "100"}});
// Two pairs share one key with different values, which the cases on repeated keys rely on.
const std::string kButton = entity({{"classname", "func_button"},
                                    {"OnPressed", "door_1,Open,,0,-1"},
                                    {"OnPressed", "lamp,TurnOn,,0,-1"}});

}  // namespace

// Each case is one rule text run over one entity text. Where a rule should do nothing, the
// expected output is the input itself, so a rule that wrongly takes effect shows up as a
// difference.
TEST(ApplyRulesTest, RulesReadAsServersReadThem) {
    // Matching counts hits: an entity matches when at least as many of its pairs hit a pattern as
    // the block has pairs. In the case of two hits on one pattern, the block has 2 pairs, and both
    // OnPressed pairs of the button contain ",0,-1". That makes 2 hits, so the button is removed
    // although its classname is not func_wall. With door_1 and door_2 both asked for, the door
    // scores 2 of 3 and stays.
    struct Case {
        const char* what;
        std::string rules;
        // Entities in the input are numbered and kept in text order; added ones follow them.
        std::string input;
        // An empty string here means that the rules removed the whole input, not that the check is
        // skipped.
        std::string output;
    };
    // Some cases turn on the order of steps. With delete before replace, the door's speed is gone
    // when replace looks for it, so neither speed nor health appears. In the case of the missing
    // brace, the worldspawn block is dropped when the next "{" opens, the func_door block closes
    // and runs, and the last block is cut off by the end of the text. In the case of a second pair
    // on a line, the closing brace on that line is ignored too, so the light stays and only the
    // door goes.
    const Case cases[] = {
        {"each block runs when it closes: a later filter removes an added entity",
         "add:\n{\n\"classname\" \"info_target\"\n}\nfilter:\n{\n\"classname\" "
         "\"info_target\"\n}\n",
         kWorld, kWorld},
        {"a later modify changes an added entity, an earlier one does not",
         "modify:\n{\nmatch:\n{\n\"classname\" \"info_target\"\n}\ninsert:\n{\n\"a\" \"1\"\n}\n}\n"
         "add:\n{\n\"classname\" \"info_target\"\n}\n"
         "modify:\n{\nmatch:\n{\n\"classname\" \"info_target\"\n}\ninsert:\n{\n\"b\" \"2\"\n}\n}\n",
         kWorld, kWorld + entity({{"classname", "info_target"}, {"b", "2"}})},
        {"a filter sees what an earlier modify made",
         "modify:\n{\nmatch:\n{\n\"classname\" \"func_door\"\n}\nreplace:\n{\n\"classname\" "
         "\"func_wall\"\n}\n}\nfilter:\n{\n\"classname\" \"func_wall\"\n}\n",
         kWorld + kDoor, kWorld},
        {"keys and plain values ignore case", "filter:\n{\n\"ClassName\" \"Func_Door\"\n}\n",
         kWorld + kDoor, kWorld},
        {"an expression is searched for anywhere, ignoring case",
         "filter:\n{\n\"targetname\" \"/OR_/\"\n}\n", kWorld + kDoor, kWorld},
        {"expressions of one key each find their own entities",
         "filter:\n{\n\"targetname\" \"/^zz/\"\n}\n{\n\"targetname\" \"/_1$/\"\n}\n"
         "modify:\n{\nmatch:\n{\n\"targetname\" \"/^lamp/\"\n}\ninsert:\n{\n\"a\" \"b\"\n}\n}\n",
         kWorld + kDoor + entity({{"targetname", "lamp_2"}}),
         kWorld + entity({{"targetname", "lamp_2"}, {"a", "b"}})},
        {"delete runs before replace, which adds no missing key",
         "modify:\n{\nmatch:\n{\n\"classname\" \"func_door\"\n}\nreplace:\n{\n\"speed\" \"200\"\n"
         "\"health\" \"5\"\n}\ndelete:\n{\n\"speed\" \"100\"\n}\n}\n",
         kDoor, entity({{"classname", "func_door"}, {"targetname", "door_1"}, {"wait", "4"}})},
        {"replace sets every pair of its key, keeping the entity's spelling; insert appends",
         "modify:\n{\nmatch:\n{\n\"classname\" \"func_button\"\n}\nreplace:\n{\n\"onpressed\" "
         "\"x\"\n}\ninsert:\n{\n\"wait\" \"1\"\n}\n}\n",
         kButton,
         entity({{"classname", "func_button"},
                 {"OnPressed", "x"},
                 {"OnPressed", "x"},
                 {"wait", "1"}})},
        {"a pair with an empty value is no pair: it narrows nothing and inserts nothing",
         "filter:\n{\n\"classname\" \"func_door\"\n\"speed\" \"\"\n}\n"
         "modify:\n{\nmatch:\n{\n\"classname\" \"worldspawn\"\n}\ninsert:\n{\n\"wad\" \"\"\n}\n}\n",
         kWorld + kDoor, kWorld},
        {"an empty filter removes nothing", "filter:\n{\n}\n{\n\"k\"\"v\"\n}\n", kWorld + kDoor,
         kWorld + kDoor},
        {"repeated keys: enough of the entity's pairs must hit the pattern",
         "filter:\n{\n\"OnPressed\" \"/door_1/\"\n\"OnPressed\" \"/lamp/\"\n}\n"
         "{\n\"classname\" \"func_door\"\n\"targetname\" \"door_1\"\n\"targetname\" "
         "\"door_2\"\n}\n",
         kButton + kDoor, kDoor},
        {"two pairs that hit one pattern pair count twice, as on servers",
         "filter:\n{\n\"OnPressed\" \"/,0,-1/\"\n\"classname\" \"func_wall\"\n}\n", kButton, ""},
        {"reading starts in filter mode", "{\n\"classname\" \"func_door\"\n}\n", kWorld + kDoor,
         kWorld},
        {"comments, and text after a pair on its line, are ignored",
         "  ; a comment\n\t// another\n # and one more\nfilter:\n{\n\"classname\" \"func_door\" "
         "\"targetname\" \"nothing\"\n}\n",
         kWorld + kDoor, kWorld},
        {"a second pair on a line is ignored, and so is the block it leaves open",
         "filter:\n{ \"classname\" \"light\" \"targetname\" \"x\" }\n{\n\"classname\" "
         "\"func_door\"\n}\n",
         kWorld + entity({{"classname", "light"}}) + kDoor,
         kWorld + entity({{"classname", "light"}})},
        {"a header in another case is skipped, so its blocks stay in the section before",
         "add:\nFilter:\n{\n\"classname\" \"func_door\"\n}\n", kWorld,
         kWorld + entity({{"classname", "func_door"}})},
        {"a block without its closing brace never takes effect",
         "filter:\n{\n\"classname\" \"worldspawn\"\n{\n\"classname\" \"func_door\"\n}\n{\n"
         "\"classname\" \"func_door\"\n",
         kWorld + kDoor, kWorld},
        {"a modify whose sub-block lacks its brace is skipped whole",
         "modify:\n{\nmatch:\n{\n\"classname\" \"func_door\"\nreplace:\n{\n\"speed\" \"1\"\n}\n}\n",
         kDoor, kDoor},
        {"a sub-block given twice counts only the last",
         "modify:\n{\nmatch:\n{\n\"classname\" \"worldspawn\"\n}\nmatch:\n{\n\"classname\" "
         "\"func_door\"\n}\ndelete:\n{\n\"wait\" \"/./\"\n}\n}\n",
         kWorld + kDoor,
         kWorld + entity({{"classname", "func_door"}, {"targetname", "door_1"}, {"speed", "100"}})},
        {"an expression that does not compile matches nothing",
         "filter:\n{\n\"classname\" \"/func_(/\"\n}\n", kDoor, kDoor},
        {"a byte-order mark is skipped",
         "\xEF\xBB\xBFmodify:\n{\nmatch:\n{\n\"classname\" "
         "\"worldspawn\"\n}\ninsert:\n{\n\"wad\" \"a.wad\"\n}\n}\n",
         kWorld, entity({{"classname", "worldspawn"}, {"wad", "a.wad"}})},
        {"this tool's shorthand: braces, names and a pair on one line",
         "modify: { match: { \"classname\" \"func_door\" } delete: { \"wait\" \"4\" } }\n", kDoor,
         entity({{"classname", "func_door"}, {"targetname", "door_1"}, {"speed", "100"}})},
    };
    for (const Case& c : cases) {
        // Puts the case's sentence into a failure message, since the rule texts are hard to tell
        // apart.
        SCOPED_TRACE(c.what);
        // An expectation and not an assertion, so one failing case does not hide those after it.
        EXPECT_EQ(applyTo(c.rules, c.input).output, c.output);
    }
}

TEST(ApplyRulesTest, SeveralFilesRunAsOneEachStartingInFilterMode) {
    batch::RuleSet rules;
    std::vector<batch::RuleWarning> warnings;
    // Each call appends to the same rule set and warning list, so the order of calls is the order
    // in which the rules run.
    batch::readRuleText("global_filters.cfg", "add:\n{\n\"classname\" \"info_target\"\n}\n", rules,
                        warnings);
    // This block names no section. If the add: of the first file were still in force, a second
    // entity would be added and the output would not equal the input.
    batch::readRuleText("maps/dm.cfg", "{\n\"classname\" \"info_target\"\n}\n", rules, warnings);
    std::string output;
    const auto report = batch::applyRules(rules, textOf(kWorld), &output);
    EXPECT_EQ(output, kWorld);
    // Both steps are counted although they cancel out: 1 before, plus 1 added, less 1 removed,
    // leaves 1.
    EXPECT_EQ(report.added, 1);
    EXPECT_EQ(report.removed, 1);
    EXPECT_EQ(report.entitiesAfter, 1);
    ASSERT_EQ(rules.size(), 2u);
    // place.file is a zero-based index into rules.files, so 1 leads to "maps/dm.cfg".
    EXPECT_EQ(rules.rules[1].place.file, 1u);
    EXPECT_EQ(rules.files, (std::vector<std::string>{"global_filters.cfg", "maps/dm.cfg"}));
}

TEST(ApplyRulesTest, EachRuleLogsWhatItDidAndWhyItDidNothing) {
    const std::string rules =
        "filter:\n{\n\"classname\" \"light\"\n}\n"
        "modify:\n{\nmatch:\n{\n\"classname\" \"/^func_/\"\n}\nreplace:\n{\n\"speed\" \"100\"\n}\n"
        "delete:\n{\n\"wait\" \"4\"\n}\n}\n"
        "add:\n{\n\"classname\" \"func_wall\"\n}\n"
        "modify:\n{\nmatch:\n{\n\"classname\" \"func_wall\"\n}\ninsert:\n{\n\"a\" \"b\"\n}\n}\n";
    // Numbers in the log follow the text from zero: worldspawn 0, first door 1, button 2, second
    // door 3.
    const Applied applied = applyTo(rules, kWorld + kDoor + kButton + kDoor);
    const auto& log = applied.report.perRule;
    // perRule has one entry per block in the order of the rule text, here filter, modify, add,
    // modify. An entry is there even for a rule that did nothing.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].removed, 0);
    // The doors lose their wait and keep their speed; the button has neither key.
    EXPECT_EQ(log[1].matched, 3);
    // Setting speed to the 100 it already has is no change; the doors count because they lose
    // their wait.
    EXPECT_EQ(log[1].changed, 2);
    // Lists the entities that matched, including button 2, which the rule left as it was.
    EXPECT_EQ(log[1].touched, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(log[1].deleteMissing, 1);
    EXPECT_EQ(log[1].replaceMissing, 1);
    EXPECT_EQ(log[2].added, 1);
    // The added entity is numbered after the text's four.
    EXPECT_EQ(log[3].touched, (std::vector<std::int64_t>{4}));
    // Only the two doors count. The func_wall that the last rule changed was itself added by a
    // rule, so it is counted in added alone.
    EXPECT_EQ(applied.report.changed, 2);
    EXPECT_EQ(applied.report.added, 1);
    // Four entities in the text plus the added one; no rule removed any.
    EXPECT_EQ(applied.report.entitiesAfter, 5);
}

TEST(ApplyRulesTest, UntouchedEntitiesKeepTheirBytesAndUndoneChangesCountAsNone) {
    // Odd spacing and a tab that a rewrite would lose.
    const std::string odd = "{ \r\n\"classname\" \"func_door\"\t\r\n\"speed\" \"100\"\r\n}\r\n";
    // The first block sets speed from 100 to 1, and the second finds that 1 and sets it back to
    // 100. The second block has no header and stays in the modify section.
    const Applied applied = applyTo(
        "modify:\n{\nmatch:\n{\n\"classname\" \"func_door\"\n}\nreplace:\n{\n\"speed\" \"1\"\n}\n}"
        "\n{\nmatch:\n{\n\"speed\" \"1\"\n}\nreplace:\n{\n\"speed\" \"100\"\n}\n}\n",
        odd + kWorld);
    // Whether an entity is rewritten depends on its pairs at the end, not on whether a rule
    // touched it on the way, so the tab and the odd space come back.
    EXPECT_EQ(applied.output, odd + kWorld);
    EXPECT_EQ(applied.report.changed, 0);
    // The logs of the single rules still tell what each did at its turn, so their sum can exceed
    // the total above.
    EXPECT_EQ(applied.report.perRule[0].changed, 1);
    EXPECT_EQ(applied.report.perRule[1].changed, 1);
}

TEST(ApplyRulesTest, AddedEntitiesGoBeforeTheTail) {
    const std::string rules = "add:\n{\n\"classname\" \"a\"\n}\n";
    // The length must be given: a string built from "\0" alone would stop at the zero byte and be
    // empty.
    EXPECT_EQ(applyTo(rules, kWorld + std::string("\0", 1)).output,
              kWorld + entity({{"classname", "a"}}) + std::string("\0", 1));
    // After a last "}" without a line end, before its zero byte or at the end of the text: they
    // start on a line of their own, before the zero byte.
    for (const std::string& end : {std::string("\0", 1), std::string()}) {
        // The empty entity keeps its own bytes. The added CR LF only separates it from the new
        // one, which would otherwise start on the line of the closing brace.
        EXPECT_EQ(applyTo(rules, kWorld + "{\r\n}" + end).output,
                  kWorld + "{\r\n}\r\n" + entity({{"classname", "a"}}) + end);
    }
    // Before an entity the text ends inside, which would otherwise swallow them.
    EXPECT_EQ(applyTo(rules, kWorld + "{\r\n\"classname\" \"b\"\r\n").output,
              kWorld + entity({{"classname", "a"}}) + "{\r\n\"classname\" \"b\"\r\n");
}

TEST(ApplyRulesTest, EntitiesTakenAsTheyAreReadGiveWhatTheWholeTextGives) {
    // The blocks are filter, modify and add, so perRule[1] below is the modify log.
    const std::string ruleText =
        "filter:\n{\n\"classname\" \"func_button\"\n}\nmodify:\n{\nmatch:\n{\n\"classname\" "
        "\"func_door\"\n}\nreplace:\n{\n\"speed\" \"1\"\n}\n}\nadd:\n{\n\"classname\" \"a\"\n}\n";
    const batch::RuleSet rules = batch::parseRules(ruleText);
    const std::string longValue(1500, 'x');
    // The inputs cover a plain text, a zero byte at the end, LF lines with a last brace that has
    // no line end, a long value between two doors, a text that ends inside an entity, and no text
    // at all. The cut-off text must still read without an error.
    const std::string texts[] = {
        kWorld + kDoor + kButton + kWorld,
        kWorld + kButton + kDoor + std::string("\0", 1),
        "{\n\"classname\" \"func_door\"\n}\n{\n}",
        kDoor + "{\r\n\"classname\" \"" + longValue + "\"\r\n}\r\n" + kDoor,
        kWorld + "{\r\n\"classname\" \"b\"\r\n",
        "",
    };
    for (const std::string& bytes : texts) {
        // The reference result, from the path that has the whole text before any rule runs.
        const Applied whole = applyTo(ruleText, bytes);
        for (const auto keep : {entities::KeptBytes::All, entities::KeptBytes::None}) {
            // The flag tells the applier whether output will be asked for, which is possible only
            // when the bytes are kept.
            batch::RuleApplier applier(rules, keep == entities::KeptBytes::All);
            fileio::MemorySource source(bytes);
            entities::EntityText text;
            entities::EntityTextError error;
            // No room set aside: the text grows while the entities are looked at.
            ASSERT_TRUE(entities::readEntityText(source, 0, text, error, applier, keep));
            // The entities went to the applier one by one and were not stored in the text as well.
            EXPECT_TRUE(text.entities().empty());
            // Called after reading has ended and before the output is asked for.
            const batch::ApplyReport report = applier.finish();
            // The input is printed on failure because no trace names the case.
            EXPECT_EQ(report.entitiesBefore, whole.report.entitiesBefore) << bytes;
            EXPECT_EQ(report.entitiesAfter, whole.report.entitiesAfter) << bytes;
            EXPECT_EQ(report.changed, whole.report.changed) << bytes;
            EXPECT_EQ(report.perRule[1].touched, whole.report.perRule[1].touched) << bytes;
            // Without kept bytes there is nothing to build an output from, so only the report is
            // compared, as for a run that writes no file.
            if (keep == entities::KeptBytes::None) {
                EXPECT_TRUE(text.text().empty());
                continue;
            }
            // The parts are string views that own no bytes, so they are joined while the text and
            // the applier still exist.
            std::string output;
            for (const std::string_view part : applier.outputParts(text.text(), text.tail())) {
                output += part;
            }
            EXPECT_EQ(output, whole.output) << bytes;
        }
    }
}

TEST(ApplyRulesTest, ManyRulesFindTheirEntitiesAsOneRuleDoes) {
    // The rules are looked up by their pairs; each must still meet every entity it matches.
    std::string rules = "filter:\n";
    std::string text = kWorld;
    std::string expected = kWorld;
    // Each round adds one rule, one light it must remove, and one whose name has an "x" appended
    // and must stay. The expression is the same in all 300 rules, so only the plain targetname
    // tells them apart.
    for (int i = 0; i < 300; ++i) {
        const std::string name = "t" + std::to_string(i);
        rules += "{\n\"targetname\" \"" + name + "\"\n\"classname\" \"/LIGHT/\"\n}\n";
        text += "{\r\n\"classname\" \"light\"\r\n\"targetname\" \"" + name + "\"\r\n}\r\n";
        // Guards against matching by prefix: "t1" must hit neither "t1x" nor "t10".
        const std::string kept =
            "{\r\n\"classname\" \"light\"\r\n\"targetname\" \"" + name + "x\"\r\n}\r\n";
        text += kept;
        expected += kept;
    }
    const Applied applied = applyTo(rules, text);
    // Of 1 + 2 * 300 = 601 entities, the worldspawn and the 300 lights with an "x" remain, in
    // their old order.
    EXPECT_EQ(applied.output, expected);
    EXPECT_EQ(applied.report.removed, 300);
}

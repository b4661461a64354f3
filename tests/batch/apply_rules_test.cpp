#include "batch/apply_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "fileio/byte_source.h"
#include "tests/batch/text_of.h"

using namespace vantor;
using test::textOf;

namespace {

batch::RuleSet rulesOf(const std::string& file) {
    batch::RuleFileError error;
    auto rules = batch::parseRules(file, error);
    EXPECT_TRUE(rules) << error.line << ": " << error.message;
    return rules ? std::move(*rules) : batch::RuleSet{};
}

struct Applied {
    batch::ApplyReport report;
    std::string output;
};

Applied applyTo(const std::string& rules, const std::string& entities) {
    Applied applied;
    applied.report = batch::applyRules(rulesOf(rules), textOf(entities), &applied.output);
    return applied;
}

// Odd spacing and a tab that a rewrite would lose, so a test can tell kept bytes from new ones.
const std::string kWorld = "{ \r\n\"classname\" \"worldspawn\"\t\r\n}\r\n";
const std::string kDoor =
    "{\r\n\"classname\" \"func_door\"\r\n\"targetname\" \"door_1\"  \r\n\"wait\" \"4\"\r\n"
    "\"speed\" \"100\"\r\n}\r\n";
const std::string kSniper = "{\r\n\"ClassName\" \"weapon_sniper\"\r\n}\r\n";

}  // namespace

TEST(ApplyRulesTest, FilterRemovesEntitiesMatchingEveryPairOfOnePattern) {
    const Applied applied = applyTo(
        "filter:\n{ \"classname\" \"weapon_sniper\" }\n"
        "{ \"classname\" \"func_door\" \"targetname\" \"/^door_[0-9]+$/\" }\n"
        "{ \"classname\" \"worldspawn\" \"wad\" \"x\" }\n",
        kWorld + kSniper + kDoor);
    EXPECT_EQ(applied.output, kWorld);
    EXPECT_EQ(applied.report.removed, 2);
    EXPECT_EQ(applied.report.entitiesAfter, 1);
    ASSERT_EQ(applied.report.perRule.size(), 3u);
    EXPECT_EQ(applied.report.perRule[0].removed, 1);  // keys ignore case
    EXPECT_EQ(applied.report.perRule[1].removed, 1);
    EXPECT_EQ(applied.report.perRule[2].removed, 0);  // worldspawn has no wad
}

TEST(ApplyRulesTest, ValuesCompareByteForByte) {
    const Applied applied = applyTo("remove:\n{ \"classname\" \"WEAPON_SNIPER\" }\n", kSniper);
    EXPECT_EQ(applied.output, kSniper);
    EXPECT_FALSE(applied.report.changesAnything());
}

TEST(ApplyRulesTest, ModifyRewritesOnlyTheEntitiesItChangesWithNewPairsLast) {
    const Applied applied = applyTo(
        "modify:\n{\n match: { \"classname\" \"func_door\" }\n replace: { \"SPEED\" \"200\" }\n"
        " delete: { \"wait\" \"//\" }\n insert: { \"spawnflags\" \"1\" }\n}\n",
        kWorld + kDoor + kWorld);
    EXPECT_EQ(applied.output,
              kWorld +
                  "{\r\n\"classname\" \"func_door\"\r\n\"targetname\" \"door_1\"\r\n"
                  "\"speed\" \"200\"\r\n\"spawnflags\" \"1\"\r\n}\r\n" +
                  kWorld);
    EXPECT_EQ(applied.report.changed, 1);
    EXPECT_EQ(applied.report.perRule[0].changed, 1);
}

TEST(ApplyRulesTest, ModificationsRunInFileOrderOnWhatTheFiltersLeft) {
    const std::string rules =
        "modify:\n{ match: { \"classname\" \"func_door\" } replace: { \"speed\" \"1\" } }\n"
        "{ match: { \"speed\" \"1\" } replace: { \"speed\" \"100\" } }\n"
        "{ match: { \"classname\" \"weapon_sniper\" } insert: { \"x\" \"y\" } }\n"
        "filter:\n{ \"classname\" \"weapon_sniper\" }\n";
    const Applied applied = applyTo(rules, kDoor + kSniper);
    // The door went to 1 and back to 100: both rules changed it, the entity is as it was.
    EXPECT_EQ(applied.output, kDoor);
    EXPECT_EQ(applied.report.changed, 0);
    EXPECT_EQ(applied.report.removed, 1);
    EXPECT_EQ(applied.report.perRule[0].changed, 1);
    EXPECT_EQ(applied.report.perRule[1].changed, 1);
    EXPECT_EQ(applied.report.perRule[2].changed, 0);
}

TEST(ApplyRulesTest, ModifyThatSetsWhatIsThereChangesNothing) {
    const Applied applied = applyTo(
        "modify:\n{ match: { \"classname\" \"func_door\" } replace: { \"speed\" \"100\" "
        "\"health\" \"5\" } delete: { \"wait\" \"5\" } }\n",
        kDoor);
    EXPECT_EQ(applied.output, kDoor);
    EXPECT_EQ(applied.report.perRule[0].changed, 0);
}

TEST(ApplyRulesTest, AddedEntitiesFollowTheLastWholeEntityInFileOrder) {
    const std::string rules = "add:\n{ \"classname\" \"a\" }\n{ }\n";
    Applied applied = applyTo(rules, kWorld + std::string("\0", 1));
    EXPECT_EQ(applied.output,
              kWorld + "{\r\n\"classname\" \"a\"\r\n}\r\n{\r\n}\r\n" + std::string("\0", 1));
    EXPECT_EQ(applied.report.added, 2);
    EXPECT_EQ(applied.report.entitiesAfter, 3);

    // After a last "}" without a line end, before its zero byte or at the end of the text: they
    // start on a line of their own, before the zero byte.
    for (const std::string& end : {std::string("\0", 1), std::string()}) {
        applied = applyTo(rules, kWorld + "{\r\n}" + end);
        EXPECT_EQ(applied.output,
                  kWorld + "{\r\n}\r\n{\r\n\"classname\" \"a\"\r\n}\r\n{\r\n}\r\n" + end);
    }

    // Before an entity the text ends inside, which would otherwise swallow them.
    applied = applyTo(rules, kWorld + "{\r\n\"classname\" \"b\"\r\n");
    EXPECT_EQ(applied.output, kWorld + "{\r\n\"classname\" \"a\"\r\n}\r\n{\r\n}\r\n" +
                                  "{\r\n\"classname\" \"b\"\r\n");
}

TEST(ApplyRulesTest, ADryRunCountsWithoutWriting) {
    const batch::RuleSet rules = rulesOf("filter:\n{ \"classname\" \"func_door\" }\nadd:\n{ }\n");
    const entities::EntityText text = textOf(kDoor + kDoor);
    const batch::ApplyReport report = batch::applyRules(rules, text, nullptr);
    EXPECT_EQ(report.entitiesBefore, 2);
    EXPECT_EQ(report.removed, 2);
    EXPECT_EQ(report.added, 1);
    EXPECT_EQ(report.entitiesAfter, 1);
}

/*
 * Tests the key=value form of rule files, from reading the text to its effect on a small entity
 * text. Most tests go through one helper that parses the rules, applies them to four fixed
 * entities and returns each remaining entity as a line, so expected results show both entity order
 * and key order. The warning tests call the reader directly and compare line number and message.
 * The last two tests cover how a file's own lines decide between this form and the quoted one.
 */
#include "batch/replace_rule_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/apply_rules.h"
#include "batch/rule_file.h"
#include "tests/batch/text_of.h"

using namespace vantor;
using test::textOf;

namespace {

// Four entities chosen so that masks can tell them apart: the two weapon_rail entities differ only
// in spawnflags, and only the light has a gametype.
const std::string kText =
    "{\n\"classname\" \"worldspawn\"\n}\n"
    "{\n\"classname\" \"weapon_rail\"\n\"angle\" \"90\"\n}\n"
    "{\n\"classname\" \"weapon_rail\"\n\"angle\" \"90\"\n\"spawnflags\" \"1\"\n}\n"
    "{\n\"classname\" \"light\"\n\"gametype\" \"ctf\"\n\"light\" \"300\"\n}\n";

// The entities after the rules, one line each: "classname angle=90 ...".
std::vector<std::string> applied(const std::string& rules,
                                 std::vector<batch::RuleWarning>* warnings = nullptr) {
    // A caller that passes no list expects rules without fault, so any warning then fails the
    // test. The message reads own[0] only when the check fails, which is when the list has an
    // entry.
    std::vector<batch::RuleWarning> own;
    const batch::RuleSet set = batch::parseRules(rules, warnings ? warnings : &own);
    if (!warnings) {
        EXPECT_TRUE(own.empty()) << own[0].place.line << ": " << own[0].message;
    }
    std::string output;
    batch::applyRules(set, textOf(kText), &output);
    std::vector<std::string> lines;
    // The output is read back as entity text, so a result that is no longer valid entity text
    // fails here too.
    const entities::EntityText result = textOf(output);
    for (const auto& e : result.entities()) {
        std::string line;
        for (const auto& pair : result.pairsOf(e)) {
            line +=
                (line.empty() ? "" : " ") + std::string(pair.key) + "=" + std::string(pair.value);
        }
        lines.push_back(line);
    }
    return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

// Of the two entities with angle=90, only the one without spawnflags goes. The worldspawn also
// lacks spawnflags but has no angle, so half a match is not enough.
TEST(ReplaceRuleFileTest, AMaskWantsEveryPairAndAnEmptyValueWantsTheKeyAbsent) {
    EXPECT_EQ(applied("filter:\n{\nspawnflags=\nangle=90\n}\n"),
              (Lines{"classname=worldspawn", "classname=weapon_rail angle=90 spawnflags=1",
                     "classname=light gametype=ctf light=300"}));
}

TEST(ReplaceRuleFileTest, AnExpressionMustMatchTheWholeValue) {
    // "weapon_" is only part of "weapon_rail", so all four entities stay. With ".*" the expression
    // covers the whole value, and the upper case does not matter.
    EXPECT_EQ(applied("filter:\n{\nclassname=/weapon_/\n}\n").size(), 4u);
    EXPECT_EQ(
        applied("; comment\n# comment\n// comment\nfilter:\n{\n   classname=/WEAPON_.*/\n}\n"),
        (Lines{"classname=worldspawn", "classname=light gametype=ctf light=300"}));
}

TEST(ReplaceRuleFileTest, WithSetsRemovesAndAppendsKeysOnEveryEntityTheMasksSinceTheLastMatch) {
    // The two masks are alternatives: the light meets the first and the second weapon_rail the
    // other. A key already present changes in place, a missing one is appended, and an empty value
    // removes the key, which is why light=500 comes last on the weapon but second on the light.
    EXPECT_EQ(applied("replace:\n{\nclassname=light\n}\n{\nspawnflags=1\n}\nwith:\n{\n"
                      "gametype=\nlight=500\nspawnflags=2\n}\n"),
              (Lines{"classname=worldspawn", "classname=weapon_rail angle=90",
                     "classname=weapon_rail angle=90 spawnflags=2 light=500",
                     "classname=light light=500 spawnflags=2"}));
    // An empty mask matches every entity, as the servers' own example uses it.
    EXPECT_EQ(applied("replace:\n{\n}\nwith:\n{\ngametype=ffa\n}\n").back(),
              "classname=light gametype=ffa light=300");
}

// The filter removes the item_health that the block before it added, so it is missing from the
// result; if additions were held back to the end, it would still be there. The added worldspawn
// goes ahead of the existing one and does not replace it.
TEST(ReplaceRuleFileTest, BlocksRunInFileOrderAndAnAddedWorldspawnGoesFirst) {
    EXPECT_EQ(
        applied("add:\n{\nclassname=item_health\norigin=1 2 3\n}\nfilter:\n{\n"
                "classname=item_health\n}\nadd:\n{\nclassname=worldspawn\nmessage=b\n}\n"),
        (Lines{"classname=worldspawn message=b", "classname=worldspawn",
               "classname=weapon_rail angle=90", "classname=weapon_rail angle=90 spawnflags=1",
               "classname=light gametype=ctf light=300"}));
}

TEST(ReplaceRuleFileTest, LinesServersCannotUseGetOneWarningEach) {
    struct Case {
        const char* rules;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"filter:\n{\n}\n", 2, "removes none"},
        {"add:\n{\norigin=1 2 3\n}\n", 2, "without a \"classname\""},
        {"add:\n{\nclassname=light\nlight=\n}\n", 4, "empty value"},
        {"replace:\n{\nclassname=light\n}\n", 2, "no with: block"},
        {"replace:\n{\nclassname=light\n}\nwith:\n{\nlight=1\n}\nwith:\n{\nlight=2\n}\n", 10,
         "no replace: mask"},
        {"Filter:\n{\nclassname=light\n}\n", 1, "in lower case"},
        {"filter:\nclassname=light\n", 2, "outside any block"},
        {"filter:\n{\nclassname light\nangle=90\n}\n", 3, "not part of a rule"},
        {"filter:\n{\nclassname=/(/\n}\n", 3, "does not compile"},
        {"filter:\n{\nclassname=light\n", 2, "no \"}\""},
        {"add:\n{\nclassname=light\nnote=a \"b\"\n}\n", 4, "no key or value of entity text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        std::vector<batch::RuleWarning> warnings;
        batch::RuleSet rules;
        batch::readReplaceRuleText("r.ini", c.rules, rules, warnings);
        // Exactly one warning is allowed, so a faulty line must not set off a second complaint
        // about its block. That is why the "classname light" case also holds a good pair: without
        // it the block would be empty.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].place.line, c.line);
        EXPECT_NE(warnings[0].message.find(c.message), std::string::npos) << warnings[0].message;
    }
}

TEST(ReplaceRuleFileTest, TheFilesOwnLinesChooseItsFormAndAMixedFileSaysWhichWasAssumed) {
    std::vector<batch::RuleWarning> warnings;
    // Read as the key=value form without being told.
    EXPECT_EQ(applied("filter:\n{\nclassname=light\n}\n", &warnings).size(), 3u);
    EXPECT_TRUE(warnings.empty());
    const std::string mixed = "filter:\n{\n\"classname\" \"light\"\n}\n{\nangle=90\n}\n";
    warnings.clear();
    EXPECT_EQ(applied(mixed, &warnings).size(), 3u);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings[0].place.line, 6);
    EXPECT_NE(warnings[0].message.find("--dialect modify"), std::string::npos);
    warnings.clear();
    // With the form given by the caller, the quoted pair is the foreign line, and only the block
    // with angle=90 becomes a rule.
    const batch::RuleSet asReplace =
        batch::parseRules(mixed, &warnings, batch::RuleDialect::Replace);
    ASSERT_EQ(asReplace.size(), 1u);
    EXPECT_NE(warnings[0].message.find("--dialect replace"), std::string::npos);
}

TEST(ReplaceRuleFileTest, KeysThatLookLikeTheOtherFormDoNotChangeTheFilesForm) {
    struct Case {
        const char* text;
        bool modify;
        bool replace;
    };
    // What counts is the shape of a whole line, not a word or sign inside it: "modify:" may begin
    // a key, a quote may stand in a key, and "=" may stand in a quoted value. Headers that both
    // forms share prove neither, so both flags can be false.
    const Case cases[] = {
        {"filter:\n{\nmodify:classname=light\n}\n", false, true},
        {"filter:\n{\nk\"ey=light\n}\n", false, true},
        {"modify:\n{\nmatch: { \"a\" \"b=c\" }\n}\n", true, false},
        {"filter:\n{\n}\nadd:\n", false, false},
        {"replace:\n{\n}\nwith:\n{\n}\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const batch::DialectEvidence evidence = batch::dialectEvidence(c.text);
        EXPECT_EQ(evidence.modify, c.modify);
        EXPECT_EQ(evidence.replace, c.replace);
    }
}

/*
 * Tests the quoted form of rule files: which rules a text gives, where each is said to stand, and
 * which warnings it draws. One long sample runs through every section, and a table of short faulty
 * texts pins the line, the message and the number of rules that survive. Other tests hold the
 * value matcher to bytes and case, list texts that must stay silent, and follow a modify: block
 * past a header it does not know.
 */
#include "batch/rule_file.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantor;
using batch::RuleSection;
using batch::RuleWarning;

namespace {

const char* const kEverySection = R"(; a comment line
filter:
{
    "classname" "weapon_sniper"
}
remove:
{
    "targetname" "/^door_[0-9]+$/"
    "Spawnflags" "1"
}
add:
{
    "classname" "info_player_start"
    "origin" "0 0 64"
}
modify:
{
    match:
    {
        "classname" "func_door"
    }
    replace:
    {
        "speed" "200"
    }
    delete:
    {
        "wait" "4"
    }
    insert:
    {
        "note" "; not a comment"
    }
}
filter:
{
    "classname" "/"
}
)";

}  // namespace

TEST(RuleFileTest, ReadsEverySectionInFileOrder) {
    std::vector<RuleWarning> warnings;
    const batch::RuleSet rules = batch::parseRules(kEverySection, &warnings);
    EXPECT_TRUE(warnings.empty()) << warnings[0].place.line << ": " << warnings[0].message;
    ASSERT_EQ(rules.size(), 5u);

    std::vector<RuleSection> order;
    std::vector<int> lines;
    for (const batch::Rule& rule : rules.rules) {
        order.push_back(rule.section);
        lines.push_back(rule.place.line);
    }
    // The remove: block comes out as a Filter rule, so the two headers mean the same.
    EXPECT_EQ(order,
              (std::vector<RuleSection>{RuleSection::Filter, RuleSection::Filter, RuleSection::Add,
                                        RuleSection::Modify, RuleSection::Filter}));
    EXPECT_EQ(lines, (std::vector<int>{3, 7, 12, 17, 36}));

    const auto& door = rules.rules[1].match;
    ASSERT_EQ(door.size(), 2u);
    EXPECT_EQ(door[0].value.written(), "/^door_[0-9]+$/");
    // Case is ignored, and the anchors in the expression itself make it cover the whole value:
    // "door_12a" fails because "$" allows nothing after the digits.
    EXPECT_TRUE(door[0].value.matches("DOOR_12"));
    EXPECT_FALSE(door[0].value.matches("door_12a"));
    // The pairs of an add: block are kept in insert, the same field that holds the insert: pairs
    // of a modify: block.
    EXPECT_EQ(rules.rules[2].insert[1].value, "0 0 64");
    const batch::Rule& modify = rules.rules[3];
    EXPECT_EQ(modify.match[0].key, "classname");
    EXPECT_EQ(modify.replace[0].value, "200");
    // The delete: sub-block fills the field named remove.
    EXPECT_EQ(modify.remove[0].key, "wait");
    EXPECT_EQ(modify.insert[0].value, "; not a comment");
    // A lone slash is a value, not an expression.
    EXPECT_FALSE(rules.rules[4].match[0].value.isRegex());
}

TEST(RuleFileTest, ExpressionsWorkOnBytesIgnoringCase) {
    const batch::RuleSet rules =
        batch::parseRules("filter:\r\n{\r\n\"a\" \"/^.b/\"\r\n}\r\n{\r\n\"c\" \"/door/\"\r\n}\r\n");
    ASSERT_EQ(rules.size(), 2u);
    // The dot must take exactly one byte. E9 is one byte before the "b" and matches; C3 A9 is two,
    // so "^.b" fails. The literals are split because "b" is a hex digit and would otherwise become
    // part of the escape.
    const batch::ValueMatcher& oneByte = rules.rules[0].match[0].value;
    EXPECT_TRUE(
        oneByte.matches("\xE9"
                        "b"));  // one byte, whatever encoding
    EXPECT_FALSE(
        oneByte.matches("\xC3\xA9"
                        "b"));
    // Without anchors an expression may match anywhere in the value, unlike in the key=value form,
    // where it must cover all of it.
    EXPECT_TRUE(rules.rules[1].match[0].value.matches("the DOOR_1"));
}

TEST(RuleFileTest, EachLineServersSkipOrMisreadGetsOneWarning) {
    // The text is a std::string because one case holds a zero byte, at which a C string would end.
    struct Case {
        std::string text;
        int line;
        std::string message;
        std::size_t rules;  // read all the same
    };
    // The line is 13 + 250 + 1 = 264 bytes long. Within the first 253 the value has no closing
    // quote, so the line gives no pair and the case expects no rule.
    const std::string longLine = "\"classname\" \"" + std::string(250, 'x') + "\"";
    // The last number of each case tells whether the fault costs the rule. An expression that does
    // not compile keeps its rule, which then matches nothing, while an empty filter: or a modify:
    // without a match: pair gives no rule, since taking it as "matches everything" would hit every
    // entity. A missing "}" drops only the open block: in the case with two "{" the second block
    // is still read.
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "filter:\n{\n\"a\" \"b\"\n}\n",
         1, "a UTF-8 byte-order mark, skipped", 1},
        {"Filter:\n", 1,
         "\"Filter:\" is not recognised: servers know only \"filter:\" in lower case, and skip "
         "the line",
         0},
        {"modify:\n{\nMatch:\n", 3, "servers know only \"match:\"", 0},
        {"purge:\n", 1, "\"purge:\" is not a section name; servers skip the line", 0},
        {"filter:\n{\n}\n", 2,
         "a filter: block with no pair; servers remove every entity for it, this tool removes "
         "none",
         0},
        {"filter:\n{\n\"k\"\"v\"\n}\n", 3,
         "no space between the key and its value; servers read no pair here", 0},
        {"filter:\n{\n\"a\" \"\"\n\"b\" \"c\"\n}\n", 3,
         "a pair with an empty value is no pair for servers; skipped", 1},
        {"filter:\n{\nclassname \"a\"\n}\n", 3, "the key \"classname\" is not quoted", 0},
        {"filter:\n{\n\"classname\" a\n}\n", 3,
         "the value of the key \"classname\" is not quoted; servers skip the line", 0},
        {"filter:\n{\n\"classname\"\n}\n", 3, "the value of the key \"classname\" is missing", 0},
        {"filter:\n{\n\"a\" \"b }\n}\n", 3,
         "a quoted string does not end on its line; servers skip the line", 0},
        {"<html>\nfilter:\n", 1, "\"<html>\" is not part of a rule; servers skip the line", 0},
        {"}\n", 1, "\"}\" closes no block; servers skip it", 0},
        {"add:\n\"a\" \"b\"\n", 2, "a pair outside any block", 0},
        {"filter:\n{\n\"a\" \"b\" \"c\" \"d\"\n}\n", 3,
         "the text after the first pair of the line is ignored", 1},
        {"filter:\n{\n" + longLine + "\n}\n", 3,
         "the line is 264 bytes long; servers read only its first 253", 0},
        {"filter:\n{\n\"a\" \"b\"\n{\n\"c\" \"d\"\n}\n", 2,
         "this filter: block has no \"}\"; it is skipped", 1},
        {"add:\n{\n\"classname\" \"a\"\n", 2, "this add: block has no \"}\"; it is skipped", 0},
        {"modify:\n{\nmatch:\n{\n\"a\" \"b\"\nreplace:\n{\n\"c\" \"d\"\n}\n}\n", 4,
         "this match: block has no \"}\"; its modify: block (line 2) is skipped", 0},
        {"{\n\"a\" \"b\"\n}\n", 1,
         "a block before any section name; servers read it as filter:, and so does this tool", 1},
        {"modify:\n{\nmatch:\n{\n\"a\" \"b\"\n}\ninsert:\n{\n\"c\" \"d\"\n}\ninsert:\n{\n\"e\" "
         "\"f\"\n}\n}\n",
         11, "a second insert: in one modify: block; servers keep only the last", 1},
        {"modify:\n{\ninsert:\n{\n\"c\" \"d\"\n}\n}\n", 2,
         "a modify: block with no match: pair; servers change every entity for it, this tool "
         "changes none",
         0},
        {"modify:\n{\nmatch:\n{\n\"a\" \"b\"\n}\n}\n", 2,
         "a modify: block with no replace:, delete: or insert: pair; it changes nothing", 1},
        {"modify:\n{\n\"a\" \"b\"\n}\n", 3, "a pair in a modify: block outside match:", 0},
        {"filter:\n{\nmatch:\n", 3, "\"match:\" stands outside a modify: block", 0},
        {"add:\n{\n\"origin\" \"0 0 0\"\n}\n", 2,
         "an add: block without a \"classname\"; servers add the entity all the same", 1},
        {"filter:\n{\n\"a\" \"/x(/\"\n}\n", 3,
         "the regular expression /x(/ does not compile (missing ): x(); it matches no value", 1},
        {std::string("filter:\n{\n\"a\" \"b\0\"\n}\n", 21), 3,
         "a zero byte; servers read the line only up to it", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<RuleWarning> warnings;
        const batch::RuleSet rules = batch::parseRules(c.text, &warnings);
        ASSERT_FALSE(warnings.empty());
        // Only the first warning is compared, so the expected one must come before any other that
        // the same text draws.
        EXPECT_EQ(warnings[0].place.line, c.line);
        EXPECT_NE(warnings[0].message.find(c.message), std::string::npos) << warnings[0].message;
        EXPECT_EQ(rules.size(), c.rules);
    }
}

TEST(RuleFileTest, FilesServersReadWithoutFaultGiveNoWarning) {
    // These border on the faulty cases above: a header with no block after it, an empty delete:
    // beside an insert: that has a pair, a whole block on one line, and a comment after a pair,
    // where a second pair would draw a warning.
    const char* const cases[] = {
        "",
        "; only a comment\n// and another\n",
        "filter:\nadd:\nmodify:\n",
        "modify:\n{\nmatch:\n{\n\"a\" \"b\"\n}\ndelete:\n{\n}\ninsert:\n{\n\"c\" \"d\"\n}\n}\n",
        "filter: ; \"remove:\" is the same\r\n{ \"a\" \"b\" }\r\n\r\n",
        "add:\n{\n\"classname\" \"a\" // a note\n}\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        std::vector<RuleWarning> warnings;
        batch::parseRules(text, &warnings);
        EXPECT_TRUE(warnings.empty()) << warnings[0].place.line << ": " << warnings[0].message;
    }
}

// Servers stay in the sub-block they were in past a header they do not know, and past its "}".
TEST(RuleFileTest, AModifyBlockReadsOnInItsLastSubBlockPastAnUnknownHeaderAndPastItsEnd) {
    std::vector<RuleWarning> warnings;
    const batch::RuleSet rules = batch::parseRules(
        "modify:\n{\nmatch:\n{\n\"classname\" \"light\"\n}\nDelete:\n{\n\"style\" \"1\"\n}\n"
        "\"targetname\" \"lamp\"\ninsert:\n{\n\"a\" \"b\"\n}\n}\n",
        &warnings);
    ASSERT_EQ(rules.size(), 1u);
    const batch::Rule& rule = rules.rules[0];
    ASSERT_EQ(rule.match.size(), 3u);
    EXPECT_EQ(rule.match[1].key, "style");
    EXPECT_EQ(rule.match[2].key, "targetname");
    EXPECT_TRUE(rule.remove.empty());
    EXPECT_EQ(rule.insert.size(), 1u);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].place.line, 7);
    EXPECT_NE(warnings[0].message.find("servers know only \"delete:\""), std::string::npos);
    EXPECT_EQ(warnings[1].place.line, 11);
    EXPECT_NE(warnings[1].message.find("servers read it as part of that block"), std::string::npos)
        << warnings[1].message;
}

#include "batch/rule_file.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantor;
using batch::RuleFileError;
using batch::RuleSection;

namespace {

const char* const kEverySection = R"(; a comment line
# another
// and another
filter:            ; "remove:" means the same
{
    "classname" "weapon_sniper"
}
{ "targetname" "/^door_[0-9]+$/" "Spawnflags" "1" }
add:
{
    "classname" "info_player_start"
    "origin" "0 0 64"
}
{ }
modify:
{
    match:   { "classname" "func_door" }
    replace: { "speed" "200" }
    delete:  { "wait" "4" }
    insert:  { "spawnflags" "1" "note" "; not a comment" }
}
REMOVE:
{ "classname" "/" }
)";

}  // namespace

TEST(RuleFileTest, ReadsEverySectionWithItsCommentsInFileOrder) {
    RuleFileError error;
    const auto rules = batch::parseRules(kEverySection, error);
    ASSERT_TRUE(rules) << error.line << ": " << error.message;

    ASSERT_EQ(rules->filters.size(), 3u);
    EXPECT_EQ(rules->filters[0].place.line, 5);
    EXPECT_EQ(rules->filters[0].pattern[0].key, "classname");
    EXPECT_FALSE(rules->filters[0].pattern[0].value.isRegex());
    const auto& door = rules->filters[1].pattern;
    ASSERT_EQ(door.size(), 2u);
    EXPECT_TRUE(door[0].value.isRegex());
    EXPECT_EQ(door[0].value.written(), "/^door_[0-9]+$/");
    EXPECT_TRUE(door[0].value.matches("door_12"));
    EXPECT_FALSE(door[0].value.matches("door_12a"));
    // A lone slash is a value, not an expression.
    EXPECT_FALSE(rules->filters[2].pattern[0].value.isRegex());

    ASSERT_EQ(rules->adds.size(), 2u);
    EXPECT_EQ(rules->adds[0].pairs[1].value, "0 0 64");
    EXPECT_TRUE(rules->adds[1].pairs.empty());

    ASSERT_EQ(rules->modifies.size(), 1u);
    const batch::ModifyRule& modify = rules->modifies[0];
    EXPECT_EQ(modify.match.size(), 1u);
    EXPECT_EQ(modify.replace[0].value, "200");
    EXPECT_EQ(modify.remove[0].key, "wait");
    ASSERT_EQ(modify.insert.size(), 2u);
    EXPECT_EQ(modify.insert[1].value, "; not a comment");

    std::vector<RuleSection> order;
    for (const auto& entry : rules->inFileOrder()) {
        order.push_back(entry.section);
    }
    EXPECT_EQ(order, (std::vector<RuleSection>{RuleSection::Filter, RuleSection::Filter,
                                               RuleSection::Add, RuleSection::Add,
                                               RuleSection::Modify, RuleSection::Filter}));
}

TEST(RuleFileTest, RegularExpressionsWorkOnBytesAndMatchAnywhereInTheValue) {
    RuleFileError error;
    const auto rules =
        batch::parseRules("filter:\r\n{ \"a\" \"/^.b/\" \"c\" \"/(?i)door/\" }\r\n", error);
    ASSERT_TRUE(rules) << error.message;
    const auto& pattern = rules->filters[0].pattern;
    EXPECT_TRUE(
        pattern[0].value.matches("\xE9"
                                 "b"));  // one byte, whatever encoding
    EXPECT_FALSE(
        pattern[0].value.matches("\xC3\xA9"
                                 "b"));
    EXPECT_TRUE(pattern[1].value.matches("the DOOR_1"));
}

TEST(RuleFileTest, AMalformedFileIsNamedByLineAndWhatWasExpected) {
    const std::string tooLong(2041, 'v');
    struct Case {
        std::string text;
        int line;
        std::string message;
    };
    const Case cases[] = {
        {"", 1,
         "expected a section (\"filter:\", \"remove:\", \"modify:\" or \"add:\"), found the "
         "end of the file"},
        {"; only a comment\n", 2, "expected a section"},
        {"{ \"a\" \"b\" }", 1,
         "expected a section (\"filter:\", \"remove:\", \"modify:\" or "
         "\"add:\"), found \"{\""},
        {"filter\n{ \"a\" \"b\" }", 1, "found \"filter\""},
        {"purge:\n", 1, "found \"purge:\""},
        {"filter:\nadd:\n", 2, "expected \"{\" to begin a pattern of filter:, found \"add:\""},
        {"filter:\n", 2, "expected \"{\" to begin a pattern of filter:, found the end"},
        {"filter:\n{ }\n", 2, "the filter: pattern is empty"},
        {"filter:\n{ \"a\" }\n", 2, "expected the quoted value of the key \"a\", found \"}\""},
        {"filter:\n{ a \"b\" }\n", 2,
         "expected a quoted key or \"}\" in the filter: pattern, "
         "found \"a\""},
        {"filter:\n{ \"a\" \"b }\n", 2, "a quoted string does not end on its line"},
        {"filter:\n{ \"a\" \"b\"\n", 3, "found the end of the file"},
        {std::string("add:\n{ \"a\" \"\0\" }", 15), 2, "a zero byte"},
        {"filter:\n{\n \"a\" \"/x(/\" }", 3,
         "the regular expression /x(/ does not compile: "
         "missing )"},
        {"modify:\n{ replace: { \"a\" \"b\" } }", 2, "the modify: block needs a match: pattern"},
        {"modify:\n{ match: { \"a\" \"b\" } }", 2, "needs replace:, delete: or insert:"},
        {"modify:\n{ match: { \"a\" \"b\" }\n match: { \"c\" \"d\" } }", 3,
         "a second match: in one modify: block"},
        {"modify:\n{ \"a\" \"b\" }", 2,
         "expected \"match:\", \"replace:\", \"delete:\", "
         "\"insert:\" or \"}\" in a modify: block, found the "
         "string \"a\""},
        {"modify:\n{ match: \"a\" }", 2, "expected \"{\" after match:, found the string \"a\""},
        {"modify:\n{ match: { \"a\" \"b\" } insert: { } }", 2, "the insert: block is empty"},
        {"add:\n{ \"k\" \"" + tooLong + "\" }", 2,
         "would be written as a line of 2048 "
         "characters; entity text lines hold at most "
         "2046"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RuleFileError error;
        EXPECT_FALSE(batch::parseRules(c.text, error));
        EXPECT_EQ(error.line, c.line);
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
    RuleFileError error;
    EXPECT_TRUE(batch::parseRules("add:\n{ \"k\" \"" + std::string(2039, 'v') + "\" }", error));
}

#include "entities/entity_lines.h"

#include "fileio/text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace vantor::entities;

namespace {
const std::string kStart = "Line should start with a \"";
const std::string kEnd = "Line should end with a \"";
const std::string kFormat = "Line should be of the format:\n\"<string>\" \"<string\"";
std::string quotes(int count) {
    return "Line should contain exactly 4 \"'s, it has " + std::to_string(count);
}
}  // namespace

TEST(KeyValueChecks, GiveTheMessageOfTheFirstCheckThatFails) {
    struct Case {
        std::string line;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"\"origin\" \"64 128 0\"", std::nullopt},
        {"\"\" \"\"", std::nullopt},
        {"\"key\" \"\xC3\xA9t\xC3\xA9\"", std::nullopt},
        // A one-space key holds the separator itself, so the gap between key and value is free.
        {"\" \"\"a\"", std::nullopt},
        {"", kStart},
        {" \"a\" \"b\"", kStart},
        {"{", kStart},
        {"\"a\" \"b", kEnd},
        {"\"", kFormat},
        {"\"a\"\t\"b\"", kFormat},
        {"\"a\"  \"b\"", kFormat},
        {"\"a\" \"b\"c\"", quotes(5)},
        {"\" \"", quotes(2)},
        {"\"a\" \"b\" \"c\"", quotes(6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(keyValueError(c.line), c.error);
        EXPECT_EQ(passesKeyValueChecks(c.line), !c.error.has_value());
    }
}

TEST(ClassnameOfLine, TakesTheLowerCasedTextAfterTheFirstSeparatorWithoutClosingQuotes) {
    const std::pair<std::string, std::string> cases[] = {
        {"\"classname\" \"Info_Player_Start\"", "info_player_start"},
        {"\"classname\" \"\"", ""},
        {"\"target\" \"classname\"", "classname"},
        {"\"classname\" \"bad\"x", "bad\"x"},
        {"\"classname\" \"a\" \"b\"\"\"", "a\" \"b"},
        {"\"classname\"", "\"classname"},
        {"\"classname\" \"L\xC3\x89ON\"", "l\xC3\x89on"},
    };
    for (const auto& [line, classname] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(classnameOfLine(line), classname);
    }
}

TEST(ScanLine, AgreesWithPlainSearchesOnEveryLineMadeOfTrickyPieces) {
    // Every line of up to five pieces: the plain "key" "value" shape and its near misses.
    const std::string pieces[] = {"\"", "\" \"", "classname", "ClassName", " ", "x", ""};
    std::vector<std::string> lines{""};
    for (int length = 0; length < 5; ++length) {
        const std::size_t from = lines.size();
        for (std::size_t i = 0; i < from; ++i) {
            for (const std::string& piece : pieces) {
                lines.push_back(lines[i] + piece);
            }
        }
    }
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const LineScan scan = scanLine(line);
        EXPECT_EQ(scan.quotes, std::count(line.begin(), line.end(), '"'));
        EXPECT_EQ(scan.separator, line.find("\" \"") != std::string::npos);
        EXPECT_EQ(scan.classnameKey, line.find("\"classname\"") != std::string::npos);
        EXPECT_EQ(scan.classnameKeyAnyCase,
                  lowerAscii(line).find("\"classname\"") != std::string::npos);
        std::string fast;
        std::string slow;
        assignItemText(fast, line, scan);
        assignItemText(slow, line, LineScan{});
        EXPECT_EQ(fast, slow);
        std::string appended = "kept";
        appendItemText(appended, line, scan);
        EXPECT_EQ(appended, "kept" + slow);
    }
}

TEST(ClassnameKey, IsMatchedWithItsCaseAndItsQuotes) {
    EXPECT_TRUE(containsClassnameKey("\"classname\" \"light\""));
    EXPECT_TRUE(containsClassnameKey("\"target\" \"classname\""));
    EXPECT_FALSE(containsClassnameKey("\"Classname\" \"light\""));
    EXPECT_FALSE(containsClassnameKey("\"classnames\" \"light\""));
}

TEST(LowerAscii, ChangesOnlyAToZ) {
    EXPECT_EQ(lowerAscii("AZaz09_[@\xC3\x89\xFF"), "azaz09_[@\xC3\x89\xFF");
}

TEST(ItemText, LowerCasesJoinsKeyAndValueWithEqualsAndDropsQuotes) {
    const std::pair<std::string, std::string> cases[] = {
        {"\"Origin\" \"64 128 0\"", "origin = 64 128 0"},
        {"\"wad\" \"\"", "wad = "},
        {"\" \"\"a\"", " = a"},
        {"\"a\"  \"b\"", "a  b"},
        {"\"k\" \"\xC3\x89\"", "k = \xC3\x89"},
    };
    for (const auto& [line, text] : cases) {
        SCOPED_TRACE(line);
        std::string out = "stale";
        assignItemText(out, line);
        EXPECT_EQ(out, text);
    }
}

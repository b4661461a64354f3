/*
 * Checks the functions that judge and convert a single line of entity text. ReadLine puts a line
 * through the real reader, trims it and keeps the scan and the classname match, and its methods
 * turn these into a message, a class name or an item text. Tables give the expected results for
 * chosen lines, and one test compares the scan with plain string searches over thousands of
 * generated lines.
 */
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

// A line as the tools see it: read as one piece, trailing white space removed, with the reader's
// quotes of that piece.
struct ReadLine {
    explicit ReadLine(const std::string& raw) : source(raw) {
        reader.open(source);
        std::string_view piece;
        // An empty text has no piece to read, so next() isn't called and the line stays empty. The
        // scan then has to cope with the marks of a reader that has read nothing.
        EXPECT_TRUE(raw.empty() || reader.next(piece));
        line = vantor::fileio::trimTrailingWhitespace(piece);
        scan = scanLine(line, reader.marks());
        key = classnameKeyOf(line, reader.marks());
    }
    // The line is a view of text handed out by the reader, so source and reader are kept as
    // members for as long as the line is used.
    vantor::fileio::MemorySource source;
    vantor::fileio::TextLineReader reader;
    std::string_view line;
    LineScan scan;
    ClassnameKey key;

    std::optional<std::string> error() const {
        const KeyValueFault fault = keyValueFault(line, scan);
        if (fault == KeyValueFault::None) {
            return std::nullopt;
        }
        return keyValueMessage(fault, scan);
    }
    std::string classname() const {
        // The old content must be replaced, also where the class name is empty.
        std::string out = "stale";
        assignClassnameOfLine(out, line, scan);
        return out;
    }
    std::string itemText() const {
        // appendItemText has to add to what is there. If it replaced the text instead, cutting off
        // four characters would damage the result and fail the test.
        std::string out = "kept";
        appendItemText(out, line, reader.marks());
        return out.substr(4);
    }
};
}  // namespace

TEST(KeyValueChecks, GiveTheMessageOfTheFirstCheckThatFails) {
    struct Case {
        std::string line;
        std::optional<std::string> error;
    };
    // The order of the checks is start, end, format, number of quotes. A lone quote passes the
    // first two as both start and end and fails on the format, while a line with five quotes but a
    // proper separator gets as far as the count.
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
        EXPECT_EQ(ReadLine(c.line + "\n").error(), c.error);
    }
}

TEST(ClassnameOfLine, TakesTheLowerCasedTextAfterTheFirstSeparatorWithoutClosingQuotes) {
    // The key isn't looked at, so a "target" line gives its value too. Quotes are removed only
    // from the end, which leaves the one in bad"x. Without a separator the whole line is taken,
    // with its opening quote.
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
        EXPECT_EQ(ReadLine(line).classname(), classname);
    }
}

TEST(ScanLine, AgreesWithPlainSearchesOnEveryLineMadeOfTrickyPieces) {
    // Every line of up to five pieces: the plain "key" "value" shape and its near misses.
    const std::string pieces[] = {"\"", "\" \"", "classname", "ClassName", " ", "x", ""};
    std::vector<std::string> lines{""};
    for (int length = 0; length < 5; ++length) {
        // The size is taken before the loop because the loop itself makes the list longer. Each
        // round makes it eight times as long, so five rounds give 32768 lines, with repeats from
        // the empty piece.
        const std::size_t from = lines.size();
        for (std::size_t i = 0; i < from; ++i) {
            for (const std::string& piece : pieces) {
                lines.push_back(lines[i] + piece);
            }
        }
    }
    for (const std::string& raw : lines) {
        SCOPED_TRACE(raw);
        const ReadLine read(raw);
        // The comparison uses the trimmed line, as the scan does, so a line ending in spaces is
        // searched without them.
        const std::string line(read.line);
        const LineScan& scan = read.scan;
        EXPECT_EQ(scan.quotes, std::count(line.begin(), line.end(), '"'));
        EXPECT_EQ(scan.separator, line.find("\" \""));
        EXPECT_EQ(read.key.exact, line.find("\"classname\"") != std::string::npos);
        EXPECT_EQ(read.key.anyCase, lowerAscii(line).find("\"classname\"") != std::string::npos);
        // The item text by its rule, a replacement from the left and then no quotes.
        std::string plain = lowerAscii(line);
        // Going on behind the replaced text keeps a quote from serving two separators: in " " "
        // the first three characters become the equals sign with its blanks, and the last quote is
        // merely dropped.
        for (std::size_t at = 0; (at = plain.find("\" \"", at)) != std::string::npos; at += 3) {
            plain.replace(at, 3, " = ");
        }
        plain.erase(std::remove(plain.begin(), plain.end(), '"'), plain.end());
        EXPECT_EQ(read.itemText(), plain);
    }
}

TEST(ClassnameKey, IsMatchedWithItsCaseAndItsQuotes) {
    EXPECT_TRUE(ReadLine("\"classname\" \"light\"").key.exact);
    // The match looks at the quoted word alone, so it also holds where classname is the value.
    EXPECT_TRUE(ReadLine("\"target\" \"classname\"").key.exact);
    EXPECT_FALSE(ReadLine("\"Classname\" \"light\"").key.exact);
    EXPECT_FALSE(ReadLine("\"classnames\" \"light\"").key.exact);
}

TEST(LowerAscii, ChangesOnlyAToZ) {
    // "@" and "[" are the neighbors of A and Z in ASCII, so a range that is off by one would show
    // here.
    EXPECT_EQ(lowerAscii("AZaz09_[@\xC3\x89\xFF"), "azaz09_[@\xC3\x89\xFF");
}

TEST(ItemText, LowerCasesJoinsKeyAndValueWithEqualsAndDropsQuotes) {
    // Two spaces between key and value are no separator, so that line gets no equals sign and only
    // loses its quotes.
    const std::pair<std::string, std::string> cases[] = {
        {"\"Origin\" \"64 128 0\"", "origin = 64 128 0"},
        {"\"wad\" \"\"", "wad = "},
        {"\" \"\"a\"", " = a"},
        {"\"a\"  \"b\"", "a  b"},
        {"\"k\" \"\xC3\x89\"", "k = \xC3\x89"},
    };
    for (const auto& [line, text] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(ReadLine(line).itemText(), text);
    }
}

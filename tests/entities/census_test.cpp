/*
 * Runs the classname census over texts written to a temporary file and checks the rows it fills
 * and the result it returns. Tests that need one run on fresh rows share a helper; those that
 * reuse rows, try a bad path or pass the third argument call the census themselves. Together they
 * pin which lines are counted, which line ends the count, and that counting a text in parts
 * changes neither the rows nor the reported line number.
 */
#include "entities/census.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <string>
#include <vector>

#include "entities/classname_rows.h"
#include "tests/support/temp_dir.h"

using namespace vantor::entities;
using namespace std::string_literals;
using vantor::test::TempDir;
using vantor::test::writeFile;
using Rows = std::vector<PlainClassnameRows::Row>;

namespace {

struct Census {
    CensusResult result;
    Rows rows;
};

// The rows are copied out because the row object lives only as long as this call.
Census censusOf(const std::string& text) {
    TempDir dir;
    writeFile(dir.file("e.txt"), text);
    PlainClassnameRows rows;
    Census census;
    census.result = CensusClassnames(dir.file("e.txt"), rows);
    census.rows = rows.rows();
    return census;
}

}  // namespace

TEST(Census, CountsClassnamesLowerCasedInFirstMetOrder) {
    const Census census = censusOf(
        "{\n\"classname\" \"Light\"\n}\n"
        "{\n\"classname\" \"worldspawn\"\n}\n"
        "{\n\"classname\" \"light\"\n\"origin\" \"0 0 0\"\n}\n"
        "{\n\"classname\" \"LIGHT\"\n}\n");
    // "Light", "light" and "LIGHT" share one row, which keeps the place of the first of them, so
    // light stands before worldspawn.
    EXPECT_EQ(census.rows, (Rows{{"light", "3"}, {"worldspawn", "1"}}));
    EXPECT_EQ(census.result.openingLines, 4);
    EXPECT_TRUE(census.result.purgeEnabled());
}

TEST(Census, CountsEveryLineThatQuotesTheWordClassnameExactly) {
    struct Case {
        std::string name;
        std::string text;
        Rows rows;
    };
    // The word must be quoted and in lower case, but it need not be the key: in the second case it
    // is the value, and it becomes a row itself. An empty value is counted under an empty name.
    const Case cases[] = {
        {"key spelled with a capital", "{\n\"Classname\" \"light\"\n}\n", {}},
        {"value that is the word", "{\n\"target\" \"classname\"\n}\n", {{"classname", "1"}}},
        {"empty value", "{\n\"classname\" \"\"\n}\n", {{"", "1"}}},
        {"two in one entity",
         "{\n\"classname\" \"a\"\n\"classname\" \"b\"\n}\n",
         {{"a", "1"}, {"b", "1"}}},
        // Only A to Z are lower-cased; other bytes are compared as they are.
        {"bytes above 127",
         "{\n\"classname\" \"L\xC3\xA9on\"\n}\n{\n\"classname\" \"l\xC3\xA9on\"\n}\n"
         "{\n\"classname\" \"L\xC3\x89ON\"\n}\n",
         {{"l\xC3\xA9on", "2"}, {"l\xC3\x89on", "1"}}},
        {"last line without a line feed",
         "{\n\"classname\" \"a\"\n}\n\"classname\" \"a\"",
         {{"a", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(censusOf(c.text).rows, c.rows);
    }
}

TEST(Census, StopsAfterTheFirstLineThatFailsItsChecks) {
    struct Case {
        std::string name;
        std::string text;
        Rows rows;
        int openingLines;
    };
    // A failing line still counts for what it holds. The line "{x" brings openingLines to 1 before
    // the census stops, and the indented classname line adds b, while c on the line after it is
    // not reached.
    const Case cases[] = {
        {"empty line", "{\n\"classname\" \"a\"\n}\n\n{\n\"classname\" \"b\"\n}\n", {{"a", "1"}}, 1},
        {"leading white space",
         "{\n \"classname\" \"b\"\n\"classname\" \"c\"\n}\n",
         {{"b", "1"}},
         1},
        // The failing line's own classname is still counted.
        {"classname line that fails",
         "{\n\"classname\" \"bad\"x\n\"classname\" \"later\"\n}\n",
         {{"bad\"x", "1"}},
         1},
        {"brace and one more character first", "{x\n{\n\"classname\" \"a\"\n}\n", {}, 1},
        {"closing brace and more", "{\n\"classname\" \"a\"\n}}\n{\n", {{"a", "1"}}, 1},
        {"last line only a NUL", "{\n\"classname\" \"a\"\n}\n\0"s, {{"a", "1"}}, 1},
        {"only NUL bytes", std::string(3000, '\0'), {}, 0},
        {"one line of ten megabytes", std::string(10 << 20, '"'), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Census census = censusOf(c.text);
        EXPECT_EQ(census.rows, c.rows);
        EXPECT_EQ(census.result.openingLines, c.openingLines);
        // Stopping early does not disable the purge; one opening line met before or at the stop is
        // enough.
        EXPECT_EQ(census.result.purgeEnabled(), c.openingLines > 0);
    }
}

TEST(Census, KeepsNoEntityStateSoLooseLinesPassAndCount) {
    // A closing line with nothing open and two opening lines in a row are all accepted, so both a
    // lines are reached and both braces counted.
    const Census census = censusOf("\"classname\" \"a\"\n}\n{\n{\n\"classname\" \"a\"\n}\n");
    EXPECT_EQ(census.rows, (Rows{{"a", "2"}}));
    EXPECT_EQ(census.result.openingLines, 2);

    // Both names are counted although no line opens an entity, but with openingLines at 0 the
    // purge stays disabled.
    const Census withoutBraces = censusOf("\"classname\" \"a\"\n\"classname\" \"b\"\n");
    EXPECT_EQ(withoutBraces.rows, (Rows{{"a", "1"}, {"b", "1"}}));
    EXPECT_FALSE(withoutBraces.result.purgeEnabled());
}

TEST(Census, SetsNoLimitOnTheNumberOfRows) {
    std::string text;
    for (int i = 0; i < 250; ++i) {
        text += "{\n\"classname\" \"c" + std::to_string(i) + "\"\n}\n";
    }
    // c249 comes once from the loop and once from here, so its row reads 2 and the number of rows
    // stays at 250.
    text += "{\n\"classname\" \"c249\"\n}\n";
    const Rows rows = censusOf(text).rows;
    ASSERT_EQ(rows.size(), 250u);
    EXPECT_EQ(rows[200], (PlainClassnameRows::Row{"c200", "1"}));
    EXPECT_EQ(rows[249], (PlainClassnameRows::Row{"c249", "2"}));
}

TEST(Census, RunTwiceAfterEmptyingTheRowsGivesTheSameRows) {
    TempDir dir;
    writeFile(dir.file("e.txt"), "{\n\"classname\" \"b\"\n}\n{\n\"classname\" \"a\"\n}\n");
    PlainClassnameRows rows;
    CensusClassnames(dir.file("e.txt"), rows);
    const Rows first = rows.rows();
    // Needed because a run adds to rows already present; without it each count would be 2 after
    // the second run.
    rows.ResetContent();
    CensusClassnames(dir.file("e.txt"), rows);
    EXPECT_EQ(rows.rows(), first);
    EXPECT_EQ(first, (Rows{{"b", "1"}, {"a", "1"}}));
}

TEST(Census, CountsOnTopOfRowsTheCallerLeftInPlace) {
    TempDir dir;
    writeFile(dir.file("e.txt"), "{\n\"classname\" \"a\"\n}\n{\n\"classname\" \"b\"\n}\n");
    PlainClassnameRows rows;
    // Column 0 holds the name and column 1 the count, both in row 0. The file has b once, so 5
    // becomes 6, and the new name a goes below it.
    rows.AddItem("b", 0, 0, 15, 0);
    rows.AddItem("5", 1, 0, 15, 0);
    CensusClassnames(dir.file("e.txt"), rows);
    EXPECT_EQ(rows.rows(), (Rows{{"b", "6"}, {"a", "1"}}));
}

TEST(Census, AFileThatCannotBeOpenedLeavesTheRowsEmptyAndPurgeDisabled) {
    TempDir dir;
    // The second path is the directory itself: it exists, but must be reported as not opened just
    // like the missing file.
    for (const std::string& path : {dir.file("missing.txt"), dir.path()}) {
        SCOPED_TRACE(path);
        PlainClassnameRows rows;
        const CensusResult result = CensusClassnames(path, rows);
        EXPECT_FALSE(result.opened);
        EXPECT_EQ(result.readError.path, path);
        EXPECT_FALSE(result.purgeEnabled());
        EXPECT_EQ(rows.GetCount(), 0);
    }
}

TEST(Census, ATextCountedInPartsGivesTheRowsOfOneReading) {
    // Many classnames in a changing order, lines read in pieces, and a line that stops the
    // census planted in the first, a middle and the last part.
    std::string text;
    // 7 and 41 share no factor, so i * 7 % 41 passes through 41 different names before it repeats.
    // Every third entity ends its lines with CR LF, and seven of them (i = 5, 102, up to 587)
    // carry a value of 2100 characters.
    for (int i = 0; i < 600; ++i) {
        const std::string end = i % 3 == 0 ? "\r\n" : "\n";
        text += "{" + end + "\"classname\" \"Class_" + std::to_string(i * 7 % 41) + "\"" + end;
        if (i % 97 == 5) {
            text += "\"k\" \"" + std::string(2100, 'v') + "\"" + end;
        }
        text += "}" + end;
    }
    // The s suffix keeps the NUL in the string; a plain literal would be cut off before it.
    std::vector<std::string> cases = {text, text + std::string(1, '\0'), text + "{\n\0"s};
    for (const std::size_t at : {text.size() / 10, text.size() / 2, text.size() - 50}) {
        // One past a line feed is the start of a line, so the planted text becomes a line of its
        // own. The first kind fails by its leading space yet still adds stop to the rows; the
        // second holds a NUL and adds no name.
        const std::size_t line = text.find('\n', at) + 1;
        cases.push_back(text.substr(0, line) + " \"classname\" \"stop\"\n" + text.substr(line));
        cases.push_back(text.substr(0, line) + "\0\n"s + text.substr(line));
    }
    TempDir dir;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        writeFile(dir.file("e.txt"), cases[c]);
        PlainClassnameRows whole;
        // The two runs differ only in the third argument. The text is several times longer than
        // 4096 bytes, and rows, their order, opening lines and stopping line must all agree.
        const CensusResult one = CensusClassnames(dir.file("e.txt"), whole, INT64_MAX);
        PlainClassnameRows inParts;
        const CensusResult parts = CensusClassnames(dir.file("e.txt"), inParts, 4096);
        EXPECT_TRUE(parts.purgeEnabled());
        EXPECT_EQ(parts.openingLines, one.openingLines);
        EXPECT_EQ(inParts.rows(), whole.rows());
        EXPECT_EQ(parts.stoppedAtLine, one.stoppedAtLine);
    }
}

TEST(Census, ALineThatStopsALaterPartIsNumberedInTheWholeText) {
    std::string text;
    for (int i = 0; i < 600; ++i) {
        text += "{\n\"classname\" \"c" + std::to_string(i % 7) + "\"\n}\n";
    }
    const std::size_t line = text.find('\n', text.size() * 3 / 4) + 1;
    text.insert(line, "bad\n");
    // Lines are numbered from 1, so the number is the line feeds before the planted line plus one.
    // Each entity takes 21 bytes and three lines; the search starts at byte 9450, the brace of
    // entity 450, so 450 * 3 + 1 line feeds come first and the result is 1352. A number counted
    // from the start of a later part would be smaller.
    const auto expected =
        static_cast<std::int64_t>(std::count(text.begin(), text.begin() + line, '\n') + 1);
    TempDir dir;
    writeFile(dir.file("e.txt"), text);
    for (const std::int64_t partsFrom : {std::int64_t{INT64_MAX}, std::int64_t{4096}}) {
        SCOPED_TRACE(partsFrom);
        PlainClassnameRows rows;
        EXPECT_EQ(CensusClassnames(dir.file("e.txt"), rows, partsFrom).stoppedAtLine, expected);
    }
}

/*
 * Pins what the command-line tool prints: how raw bytes become JSON strings, how a document is
 * dumped whole or element by element, what info, census and verify report, and how the progress
 * bar fits its line. The JSON helpers are called directly, while the commands go through runTool,
 * whose exit status, output and error text are compared. Command tests work on the small entity
 * files that the fixture writes before each of them. The progress bar asks a callback for the
 * terminal width at each redraw, so its test steers it through a global.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/json_text.h"
#include "cli/parallel_inputs.h"
#include "cli/terminal_text.h"
#include "tests/cli/command_run.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::writeFile;

namespace {

// Three entities of three lines each, which is where the 3 entities, the 9 lines and the counts of
// 1 worldspawn and 2 lights expected below come from.
const std::string kEntities = test::withCrLf(
    "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"light\"\n}\n"
    "{\n\"classname\" \"light\"\n}\n");

class JsonAndInputsTest : public test::ProcessStateTest {
protected:
    void SetUp() override {
        ProcessStateTest::SetUp();
        writeFile("e.txt", kEntities);
        writeFile("bad.txt", "{\n}\n}\n");
    }
};

}  // namespace

TEST(JsonTextTest, ValidUtf8IsAStringAndAnythingElseKeepsItsBytesBesideIt) {
    // The expected form of bytes that are not valid UTF-8: a readable text with replacement
    // characters, and beside it the hex of the whole input, valid bytes included. Without the hex,
    // different invalid inputs could give the same text.
    const auto kept = [](std::string text, std::string hex) {
        return cli::Json{{"text", std::move(text)}, {"bytes", std::move(hex)}};
    };
    const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
    // The number of replacement characters matters. A sequence cut short gives one, while the two
    // overlong bytes give two and the three surrogate bytes give three, since none of those bytes
    // can begin or continue a valid character there.
    const struct {
        std::string bytes;
        cli::Json value;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF0\x9F\x99\x82", "\xF0\x9F\x99\x82"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"caf\xE9", kept("caf" + bad, "636166e9")},
        {"\xC3", kept(bad, "c3")},                          // cut short
        {"\xC0\xAF", kept(bad + bad, "c0af")},              // overlong
        {"\xED\xA0\x80", kept(bad + bad + bad, "eda080")},  // a surrogate
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                   // U+FFFD itself stays a string
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(cli::jsonText(c.bytes), c.value);
    }
    // Bytes that once printed alike stay apart.
    EXPECT_NE(cli::jsonText("caf\xE9"), cli::jsonText("caf\xC3\xA9"));
}

TEST(JsonTextTest, ControlCharactersAreEscapedAsJsonEscapesThemOnATerminalToo) {
    // The literal is split because b, c and d are hex digits and would be taken into the escape
    // before them. The bytes C2 9B are one character, U+009B, so they must come out as one escape.
    const cli::Json document{{"value", cli::jsonText("a\x01"
                                                     "b\x7F"
                                                     "c\xC2\x9B"
                                                     "d\t")}};
    const std::string expected = "{\n  \"value\": \"a\\u0001b\\u007fc\\u009bd\\t\"\n}\n";
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal);
        std::ostringstream raw;
        std::optional<cli::EscapingStream> escaping;
        if (terminal) {
            escaping.emplace(raw);
        }
        std::ostream& out = terminal ? escaping->stream() : raw;
        cli::printJson(out, document);
        // Ends the wrapper before raw is read, so that whatever it still writes on destruction is
        // part of the comparison. In the plain round it is empty and reset does nothing.
        escaping.reset();
        EXPECT_EQ(raw.str(), expected);
        EXPECT_EQ(nlohmann::json::parse(raw.str())["value"],
                  "a\x01"
                  "b\x7F"
                  "c\xC2\x9B"
                  "d\t");
    }
}

TEST(JsonTextTest, ADocumentWhoseLastArrayIsMadeOneElementAtATimeDumpsAsAWholeOne) {
    const cli::Json head{{"name", "n"}, {"count", 2}};
    // One element nests arrays two deep and the other holds an empty array, so indentation inside
    // the streamed elements is compared as well.
    const std::vector<cli::Json> elements = {
        cli::Json{{"op", "removed"}, {"pairs", cli::Json::array({cli::Json::array({"a", "b"})})}},
        cli::Json{{"op", "added"}, {"keys", cli::Json::array()}}};
    // No element, one, and two: the empty array, an array without a separator, and one with a
    // comma between elements.
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(count);
        cli::Json whole = head;
        whole["items"] = cli::Json::array();
        for (std::size_t i = 0; i < count; ++i) {
            whole["items"].push_back(elements[i]);
        }
        std::ostringstream expected;
        cli::printJson(expected, whole);
        std::ostringstream streamed;
        cli::printJson(streamed, head, "items", count, [&](std::size_t i) { return elements[i]; });
        EXPECT_EQ(streamed.str(), expected.str());
    }
}

TEST_F(JsonAndInputsTest, InfoJsonHoldsTheProbeAndTheDirectory) {
    test::TestBspWriter(59, 33).lump(0, "data").lump(29, "{\n}\n").writeTo("dm.bsp");
    const test::CommandRun info = test::runTool({"info", "--json", "dm.bsp"});
    EXPECT_EQ(info.status, 0);
    const auto document = nlohmann::json::parse(info.out);
    EXPECT_EQ(document["file"], "dm.bsp");
    EXPECT_EQ(document["message"], "This is a Vantor Retail 1.1 BSP file.");
    EXPECT_EQ(document["recognised"], true);
    EXPECT_EQ(document["editable"], true);
    EXPECT_EQ(document["version"], 59);
    EXPECT_EQ(document["ident"], "VBSP");
    EXPECT_EQ(document["lump_count"], 33);
    EXPECT_EQ(document["entity_lump"], 29);
    ASSERT_EQ(document["lumps"].size(), 33u);
    // Lump 0 holds 4 bytes right after the 272 bytes of header and directory, so lump 29 starts at
    // 276 and its 4 bytes end at 280. The end is exclusive.
    EXPECT_EQ(
        document["lumps"][29],
        (nlohmann::json{
            {"index", 29}, {"offset", 276}, {"length", 4}, {"end", 280}, {"entities", true}}));

    writeFile("odd.bsp", test::headerBytes(38, "AB\x01"));
    const test::CommandRun odd = test::runTool({"info", "odd.bsp", "--json"});
    EXPECT_EQ(odd.status, 1);
    const auto unknown = nlohmann::json::parse(odd.out);
    EXPECT_EQ(unknown["recognised"], false);
    // The ident arrives already escaped: the JSON string holds a backslash, an x and two digits,
    // not the control character itself.
    EXPECT_EQ(unknown["ident"], "AB\\x01");
    EXPECT_FALSE(unknown.contains("lumps"));
}

TEST_F(JsonAndInputsTest, CensusAndVerifyJsonOfOneFile) {
    writeFile("latin.txt", "{\n\"classname\" \"caf\xE9\"\n}\n");
    const auto census = nlohmann::json::parse(test::runTool({"census", "latin.txt", "--json"}).out);
    // The class name takes the two-part form because a lone E9 byte is not valid UTF-8; an
    // ordinary name would be a plain string here.
    EXPECT_EQ(census, (nlohmann::json{
                          {"file", "latin.txt"},
                          {"classnames",
                           {{{"classname", {{"text", "caf\xEF\xBF\xBD"}, {"bytes", "636166e9"}}},
                             {"count", 1}}}}}));

    // The exit status separates three outcomes: 0 for a file that passes, 1 for one that is read
    // but has an error, 2 for one that cannot be read.
    const test::CommandRun passed = test::runTool({"verify", "--json", "e.txt"});
    EXPECT_EQ(passed.status, 0);
    EXPECT_EQ(nlohmann::json::parse(passed.out), (nlohmann::json{{"file", "e.txt"},
                                                                 {"readable", true},
                                                                 {"passed", true},
                                                                 {"entities", 3},
                                                                 {"lines", 9}}));
    const test::CommandRun failed = test::runTool({"verify", "--json", "bad.txt"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(
        nlohmann::json::parse(failed.out)["error"],
        (nlohmann::json{{"line", 3}, {"text", "}"}, {"message", "Line should be a single {"}}));
    const test::CommandRun missing = test::runTool({"verify", "--json", "none.txt"});
    EXPECT_EQ(missing.status, 2);
    const auto unreadable = nlohmann::json::parse(missing.out);
    EXPECT_EQ(unreadable["readable"], false);
    // rfind with position 0 asks whether the text begins with this prefix. What follows the colon
    // is left open, as it gives the cause of the failed read.
    EXPECT_EQ(unreadable["read_error"].get<std::string>().rfind(
                  "Could not read the entities file [none.txt]: ", 0),
              0u);
}

TEST_F(JsonAndInputsTest, SeveralFilesGiveABlockEachInOrderThenASummary) {
    // Two jobs may finish in either order, yet the blocks must follow the arguments. A file named
    // twice is read and counted twice. The unreadable one gets no block: it appears in the error
    // output and in the summary, and it decides the exit status.
    const test::CommandRun census =
        test::runTool({"census", "e.txt", "none.txt", "e.txt", "-j", "2"});
    EXPECT_EQ(census.status, 2);
    EXPECT_EQ(census.out,
              "==> e.txt <==\nworldspawn\t1\nlight\t2\n"
              "\n==> e.txt <==\nworldspawn\t1\nlight\t2\n"
              "census: 3 inputs: 2 read, 1 not readable (none.txt).\n");
    EXPECT_EQ(census.err.rfind("vantor-bsp: Could not read the entities file [none.txt]", 0), 0u);

    const test::CommandRun verify = test::runTool({"verify", "e.txt", "bad.txt"});
    EXPECT_EQ(verify.status, 1);
    EXPECT_EQ(verify.out.rfind("==> e.txt <==\nThere are 3 entities\n", 0), 0u);
    // The entity before the faulty line is still counted, and a blank line parts this block from
    // the one before.
    EXPECT_NE(verify.out.find("\n\n==> bad.txt <==\nThere are 1 entities\n"), std::string::npos);
    EXPECT_EQ(verify.out.substr(verify.out.rfind("verify: ")),
              "verify: 2 inputs: 1 passed, 1 with an error (bad.txt), 0 not readable.\n");

    // With several files the results move into an inputs array, and the names of those that did
    // not pass are gathered in failed.
    const auto document =
        nlohmann::json::parse(test::runTool({"verify", "--json", "e.txt", "bad.txt"}).out);
    ASSERT_EQ(document["inputs"].size(), 2u);
    EXPECT_EQ(document["inputs"][1]["passed"], false);
    EXPECT_EQ(document["failed"], (nlohmann::json{"bad.txt"}));

    // One file prints as it always has.
    EXPECT_EQ(test::runTool({"census", "e.txt"}).out, "worldspawn\t1\nlight\t2\n");
}

namespace {
// The width that testColumns reports. Being a global, it can change between two redraws of the
// same bar, which the last part of the test relies on.
std::size_t g_columns = 0;
std::size_t testColumns() {
    return g_columns;
}
}  // namespace

TEST(ProgressBarTest, EachLineStaysShortOfTheTerminalsLastColumn) {
    // A full bar has 30 cells, and 3 * 30 / 4 = 22.5 is rounded down to 22 filled ones. At 30
    // columns the line may take 29: the label, brackets and counts use 13, leaving 16 cells with
    // 12 filled. At 16 columns only 2 cells would be left, so the bar is dropped. At 6 columns the
    // last 5 characters of "census 3/4" remain.
    const struct {
        std::size_t columns;
        std::string drawn;  // the line for 3 of 4 done
    } cases[] = {
        {0, "census [######################........] 3/4"},  // width unknown: as wide as ever
        {120, "census [######################........] 3/4"},
        {30, "census [############....] 3/4"},
        {16, "census 3/4"},  // no room for a bar worth the name
        {6, "s 3/4"},        // the counts win
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        g_columns = c.columns;
        std::ostringstream terminal;
        cli::ProgressBar bar(terminal, "census", 4, testColumns);
        bar.draw(3);
        EXPECT_EQ(terminal.str(), "\r" + c.drawn);
    }
    // Narrowed between two redraws: the rest of the longer line is blanked, within the width.
    g_columns = 120;
    std::ostringstream terminal;
    cli::ProgressBar bar(terminal, "census", 4, testColumns);
    bar.draw(1);
    g_columns = 16;
    // The first line was 43 characters long. The second needs 10 and may take 15, so exactly 5
    // blanks follow; blanking all 43 would wrap on the narrowed terminal.
    bar.draw(2);
    const std::string second = terminal.str().substr(terminal.str().rfind('\r'));
    EXPECT_EQ(second, "\rcensus 2/4     ");
}

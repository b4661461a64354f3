#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/json_text.h"
#include "tests/cli/command_run.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::writeFile;

namespace {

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

TEST(JsonTextTest, ValidUtf8PassesAndEveryOtherByteIsReadAsLatin1) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        {"\xF0\x9F\x99\x82", "\xF0\x9F\x99\x82"},
        {"\xC3", "\xC3\x83"},                          // cut short
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},              // overlong
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},  // a surrogate
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(cli::jsonText(c.bytes), c.text);
    }
    // The document escapes what JSON must, and reads back as the same code points.
    const std::string dumped = cli::Json(cli::jsonText("\x01\xFF")).dump();
    EXPECT_EQ(dumped, "\"\\u0001\xC3\xBF\"");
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
    EXPECT_EQ(
        document["lumps"][29],
        (nlohmann::json{
            {"index", 29}, {"offset", 276}, {"length", 4}, {"end", 280}, {"entities", true}}));

    writeFile("odd.bsp", test::headerBytes(38, "AB\x01"));
    const test::CommandRun odd = test::runTool({"info", "odd.bsp", "--json"});
    EXPECT_EQ(odd.status, 1);
    const auto unknown = nlohmann::json::parse(odd.out);
    EXPECT_EQ(unknown["recognised"], false);
    EXPECT_EQ(unknown["ident"], "AB\\x01");
    EXPECT_FALSE(unknown.contains("lumps"));
}

TEST_F(JsonAndInputsTest, CensusAndVerifyJsonOfOneFile) {
    writeFile("latin.txt", "{\n\"classname\" \"caf\xE9\"\n}\n");
    const auto census = nlohmann::json::parse(test::runTool({"census", "latin.txt", "--json"}).out);
    EXPECT_EQ(census,
              (nlohmann::json{{"file", "latin.txt"},
                              {"classnames", {{{"classname", "caf\xC3\xA9"}, {"count", 1}}}}}));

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
    EXPECT_EQ(unreadable["read_error"].get<std::string>().rfind(
                  "Could not read the entities file [none.txt]: ", 0),
              0u);
}

TEST_F(JsonAndInputsTest, SeveralFilesGiveABlockEachInOrderThenASummary) {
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
    EXPECT_NE(verify.out.find("\n\n==> bad.txt <==\nThere are 1 entities\n"), std::string::npos);
    EXPECT_EQ(verify.out.substr(verify.out.rfind("verify: ")),
              "verify: 2 inputs: 1 passed, 1 with an error (bad.txt), 0 not readable.\n");

    const auto document =
        nlohmann::json::parse(test::runTool({"verify", "--json", "e.txt", "bad.txt"}).out);
    ASSERT_EQ(document["inputs"].size(), 2u);
    EXPECT_EQ(document["inputs"][1]["passed"], false);
    EXPECT_EQ(document["failed"], (nlohmann::json{"bad.txt"}));

    // One file prints as it always has.
    EXPECT_EQ(test::runTool({"census", "e.txt"}).out, "worldspawn\t1\nlight\t2\n");
}

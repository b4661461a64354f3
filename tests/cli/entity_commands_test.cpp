/*
 * Runs the verify, census, tree and purge commands on small entity texts and compares their
 * standard output, standard error and exit status with fixed expectations. A fresh e.txt holding
 * kEntities is written before each test, so the expected counts come from that text: 3 entities on
 * 12 lines, one worldspawn and two lights. Status 0 means the command did its work, 1 that the
 * text broke the grammar, and 2 that an input could not be read or that a purge got an empty
 * classname. Where a purge should change nothing, the test reads e.txt back and compares it with
 * kEntities.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "tests/cli/command_run.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::listFolder;
using test::readFile;
using test::writeFile;
using namespace std::string_literals;

namespace {

// Three entities of four lines each, with CR LF line ends. The third spells its key "Origin" and
// its value "Light" with capitals and puts the classname last, so it shows that names are folded
// to lower case and that key order does not matter.
const std::string kEntities =
    "{\r\n\"classname\" \"worldspawn\"\r\n\"wad\" \"base.wad\"\r\n}\r\n"
    "{\r\n\"classname\" \"light\"\r\n\"origin\" \"0 0 8\"\r\n}\r\n"
    "{\r\n\"Origin\" \"1 2 3\"\r\n\"classname\" \"Light\"\r\n}\r\n";

class EntityCommandsTest : public test::ProcessStateTest {
protected:
    test::CommandRun run(const cli::Arguments& args) { return test::runTool(args); }
    // The base SetUp has to run first: e.txt is a relative path, and the tests that list "." count
    // on finding nothing there but their own files.
    void SetUp() override {
        ProcessStateTest::SetUp();
        writeFile("e.txt", kEntities);
    }
};

}  // namespace

TEST_F(EntityCommandsTest, VerifyPrintsTheCountThenTheOutcomeAndTellsItByItsStatus) {
    const test::CommandRun passed = run({"verify", "e.txt"});
    EXPECT_EQ(passed.status, 0);
    EXPECT_EQ(passed.out,
              "There are 3 entities\nIf this is a MP map keep it below 1000\n\n"
              "Sanned 12 lines\n\nFile OK to insert.\n");
    EXPECT_EQ(passed.err, "");

    writeFile("bad.txt", "{\n}\n}\n");
    const test::CommandRun failed = run({"verify", "bad.txt"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out,
              "There are 1 entities\nIf this is a MP map keep it below 1000\n\n"
              "Error on line 3:\n\n}\n\nLine should be a single {\n");
}

TEST_F(EntityCommandsTest, CensusPrintsEachRowWithItsCount) {
    const test::CommandRun census = run({"census", "e.txt"});
    EXPECT_EQ(census.status, 0);
    // The lights are the entities spelled "light" and "Light", counted in one row under the
    // lower-cased name.
    EXPECT_EQ(census.out, "worldspawn\t1\nlight\t2\n");
}

TEST_F(EntityCommandsTest, TreePrintsItemsDepthFirstTwoSpacesDeeperPerLevel) {
    const test::CommandRun tree = run({"tree", "e.txt"});
    EXPECT_EQ(tree.status, 0);
    // The levels are classname, number of the entity within that classname, then its other keys.
    // The classname is not repeated among the keys, and light comes before worldspawn although the
    // file has them the other way round.
    EXPECT_EQ(tree.out,
              "classname = light\n"
              "  1\n"
              "    origin = 0 0 8\n"
              "  2\n"
              "    origin = 1 2 3\n"
              "classname = worldspawn\n"
              "  1\n"
              "    wad = base.wad\n");
}

TEST_F(EntityCommandsTest, CensusAndTreeSayAtWhichLineABadLineStoppedThem) {
    // Entity 2 of 4 holds a line that breaks the grammar, or one cut short by a zero byte.
    const std::string one = "{\n\"classname\" \"a\"\n}\n";
    const std::string rest = "}\n{\n\"classname\" \"c\"\n}\n{\n\"classname\" \"d\"\n}\n";
    writeFile("bad.txt", one + "{\n\"classname\" \"b\"\nbad line\n" + rest);
    writeFile("zero.txt", one + "{\n\"classname\" \"b\"\n\"x\0y\" \"1\"\n"s + rest);
    struct Reader {
        std::string command, out, stopped;
    };
    // The two commands differ on entity 2, which is cut off after its classname line. census has
    // already counted b by then, while tree shows closed entities only and so prints just a.
    const Reader readers[] = {
        {"census", "a\t1\nb\t1\n", "census stopped there and counts the lines up to it"},
        {"tree", "classname = a\n  1\n",
         "tree stopped there and shows the entities closed before it"},
    };
    for (const std::string file : {"bad.txt", "zero.txt"}) {
        for (const Reader& reader : readers) {
            SCOPED_TRACE(reader.command + " " + file);
            const test::CommandRun read = run({reader.command, file});
            EXPECT_EQ(read.status, 1);
            EXPECT_EQ(read.out, reader.out);
            EXPECT_EQ(read.err, "vantor-bsp: " + file + ": line 6 breaks the grammar; the " +
                                    reader.stopped + ".\n");
        }
        const auto document = nlohmann::json::parse(run({"census", "--json", file}).out);
        EXPECT_EQ(document["stopped_at_line"], 6);
    }
    // Status 2 for the missing file wins over the 1 that bad.txt alone would give, and the
    // remaining inputs are still read and summed up.
    const test::CommandRun several = run({"census", "e.txt", "bad.txt", "missing.txt"});
    EXPECT_EQ(several.status, 2);
    EXPECT_NE(several.out.find("census: 3 inputs: 1 read, 1 stopped early (bad.txt), 1 not "
                               "readable (missing.txt).\n"),
              std::string::npos);
    const auto all = nlohmann::json::parse(run({"census", "--json", "e.txt", "bad.txt"}).out);
    EXPECT_EQ(all["stopped"], nlohmann::json::parse(R"(["bad.txt"])"));
    // The key is absent for an input read to its end, so a reader of the JSON can test for its
    // presence.
    EXPECT_FALSE(all["inputs"][0].contains("stopped_at_line"));
}

TEST_F(EntityCommandsTest, PurgePrintsItsMessageAndRewritesTheFile) {
    // Two of three entities go, the one spelled "Light" included, because its name is lower-cased
    // before the comparison.
    const test::CommandRun purge = run({"purge", "e.txt", "light"});
    EXPECT_EQ(purge.status, 0);
    EXPECT_EQ(purge.out, "Purged 2 entities of classname <light>\nThere are now 1 entities.\n");
    EXPECT_EQ(readFile("e.txt"),
              "{\r\n\"classname\" \"worldspawn\"\r\n\"wad\" \"base.wad\"\r\n}\r\n");
    // The rewrite must leave no temporary or backup file beside e.txt.
    EXPECT_EQ(listFolder("."), std::vector<std::string>{"e.txt"});
}

TEST_F(EntityCommandsTest, APurgeByANameWithCapitalsSaysWhichLowerCasedNameHasEntities) {
    // "Light" and "light" are one row, "light"; the purge matches the row's name only.
    const test::CommandRun capitals = run({"purge", "e.txt", "Light"});
    // A purge that matches nothing is still a success. The hint goes to standard error, so
    // standard output keeps its usual two lines.
    EXPECT_EQ(capitals.status, 0);
    EXPECT_EQ(capitals.out, "Purged 0 entities of classname <Light>\nThere are now 3 entities.\n");
    EXPECT_EQ(capitals.err,
              "vantor-bsp: no entity has the classname Light; the purge compares the names "
              "lower-cased, as the window's list shows them, and light has 2 entities.\n");
    EXPECT_EQ(readFile("e.txt"), kEntities);
    // No note where no lower-cased name has entities either, or where the name was lower-case.
    for (const std::string name : {"Lamp", "lamp"}) {
        EXPECT_EQ(run({"purge", "e.txt", name}).err, "") << name;
    }
}

TEST_F(EntityCommandsTest, PurgeThatCanDoNothingSaysWhyAndLeavesTheFile) {
    // An empty classname is refused with status 2, unlike a name that matches nothing, which gives
    // 0.
    const test::CommandRun empty = run({"purge", "e.txt", ""});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err,
              "vantor-bsp: No classname was given: the entities file [e.txt] is unchanged.\n");
    EXPECT_EQ(readFile("e.txt"), kEntities);
}

TEST_F(EntityCommandsTest, AFileThatCannotBeReadIsNamedOnStandardError) {
    // A folder exists but cannot be read as a file, so it takes a different way to the same kind
    // of message.
    ASSERT_EQ(::mkdir("folder", 0755), 0);
    const std::vector<cli::Arguments> commands = {
        {"verify", "missing.txt"},         {"census", "missing.txt"}, {"tree", "missing.txt"},
        {"purge", "missing.txt", "light"}, {"verify", "folder"},      {"census", "folder"},
    };
    for (const cli::Arguments& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const test::CommandRun result = run(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // rfind with start 0 can match at the beginning only, so this is a starts-with test. The
        // reason after the colon is left open here and checked in full once below, for
        // missing.txt.
        EXPECT_EQ(
            result.err.rfind("vantor-bsp: Could not read the entities file [" + args[1] + "]: ", 0),
            0u);
    }
    EXPECT_EQ(run({"census", "missing.txt"}).err,
              "vantor-bsp: Could not read the entities file [missing.txt]: No such file or "
              "directory.\n");
    // A purge of missing.txt must not create that file.
    EXPECT_EQ(listFolder("."), (std::vector<std::string>{"e.txt", "folder"}));
}

TEST_F(EntityCommandsTest, WrongArgumentsAreAUsageError) {
    // Each command gets too few or too many arguments. A purge without its classname argument
    // belongs here, while one with an empty classname gets its own message and status.
    const std::vector<cli::Arguments> commands = {
        {"verify"},
        {"census"},
        {"tree", "a", "b"},
        {"purge", "e.txt"},
        {"purge", "e.txt", "a", "b"},
    };
    for (const cli::Arguments& args : commands) {
        SCOPED_TRACE(args.size());
        const test::CommandRun result = run(args);
        EXPECT_EQ(result.status, cli::kUsageError);
        EXPECT_EQ(result.err.rfind("vantor-bsp: " + args[0] + " takes ", 0), 0u);
    }
    // The purge calls named e.txt, and neither may have touched it before the argument count was
    // rejected.
    EXPECT_EQ(readFile("e.txt"), kEntities);
}

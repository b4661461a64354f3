/*
 * Tests how arguments are split into operands and options, first on splitCommandLine with a small
 * option table, then through whole commands run on files whose names begin with a dash. The split
 * stops looking for options at the first -- and reports a bad option in the error field of its
 * result. The second half needs real files: EndOfOptionsTest writes -m.bsp and -e.txt, and its
 * tests check statuses, messages and what is left in the folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "tests/cli/command_run.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::fileExists;
using test::readFile;
using test::writeFile;

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

struct SplitCase {
    std::vector<std::string> args;
    std::vector<std::string> operands;
    Options options;
    std::string error;  // a part of the error, or "" for none
};

// The second text is what the option's value is called in the error, as in "-o needs a file name";
// an empty one marks an option that takes no value.
constexpr cli::KnownOption kKnown[] = {
    {"-o", "a file name"}, {"--force", ""}, {"--out", "a file name"}};

}  // namespace

TEST(CommandLineTest, SplitsOptionsFromOperandsUntilTheEndOfOptions) {
    // Only the first -- is dropped: a second one is an operand, as are a lone - and an empty
    // argument. The form with = belongs to double-dash options and splits at the first =, so
    // --out=x=y gives x=y and --out= gives an empty value, not a missing one. Names must match in
    // full: --forc is unknown.
    const std::vector<SplitCase> cases = {
        {{"a", "b"}, {"a", "b"}, {}, ""},
        {{"-o", "x", "a"}, {"a"}, {{"-o", "x"}}, ""},
        {{"a", "--force", "b"}, {"a", "b"}, {{"--force", ""}}, ""},
        {{"a", "--", "--force", "-o"}, {"a", "--force", "-o"}, {}, ""},
        {{"a", "--", "--"}, {"a", "--"}, {}, ""},
        {{"--", "a", "b"}, {"a", "b"}, {}, ""},
        // An option's value is the next argument, whatever it looks like.
        {{"a", "-o", "-x"}, {"a"}, {{"-o", "-x"}}, ""},
        {{"-o", "--", "a"}, {"a"}, {{"-o", "--"}}, ""},
        {{"-o", "a", "-o", "b", "m"}, {"m"}, {{"-o", "a"}, {"-o", "b"}}, ""},
        {{"-", ""}, {"-", ""}, {}, ""},
        {{"a", "-x"}, {}, {}, "unknown option \"-x\" (put -- before a file name"},
        {{"--forc"}, {}, {}, "unknown option \"--forc\""},
        {{"-force"}, {}, {}, "unknown option \"-force\""},
        {{"a", "-o"}, {}, {}, "-o needs a file name"},
        {{"--out=x=y", "a"}, {"a"}, {{"--out", "x=y"}}, ""},
        {{"--out="}, {}, {{"--out", ""}}, ""},
        {{"--force=1"}, {}, {}, "--force takes no value"},
        {{"-o=x"}, {}, {}, "unknown option \"-o=x\""},
    };
    for (const SplitCase& c : cases) {
        std::string shown;
        for (const auto& arg : c.args) {
            shown += "[" + arg + "] ";
        }
        SCOPED_TRACE(shown);
        const cli::CommandLine line = cli::splitCommandLine(c.args, kKnown);
        if (!c.error.empty()) {
            EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
            // After an error the operands and options are left uncompared.
            continue;
        }
        EXPECT_EQ(line.error, "");
        EXPECT_EQ(line.operands, c.operands);
        Options options;
        for (const auto& [name, value] : line.options) {
            options.emplace_back(std::string(name), value);
        }
        EXPECT_EQ(options, c.options);
    }
    // value() gives the last of repeated options, although the split itself keeps both in order.
    const cli::CommandLine line =
        cli::splitCommandLine(std::vector<std::string>{"-o", "a", "--force", "-o", "b"}, kKnown);
    EXPECT_EQ(line.value("-o"), "b");
    EXPECT_TRUE(line.has("--force"));
    EXPECT_FALSE(cli::splitCommandLine(std::vector<std::string>{"a"}, kKnown).value("-o"));
}

namespace {

const std::string kWorld = "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n";
const std::string kEntities = kWorld + "{\r\n\"classname\" \"-light\"\r\n}\r\n";

class EndOfOptionsTest : public test::ProcessStateTest {
protected:
    void SetUp() override {
        ProcessStateTest::SetUp();
        // The 30 bytes are 29 of text and the zero byte that ends it, which a literal without a
        // length would lose.
        test::TestBspWriter(59, 33)
            .lump(29, std::string("{\n\"classname\" \"worldspawn\"\n}\n\0", 30))
            .writeTo("-m.bsp");
        writeFile("-e.txt", kEntities);
    }
};

}  // namespace

TEST_F(EndOfOptionsTest, EveryCommandTakesFileNamesThatBeginWithADashAfterIt) {
    struct Case {
        cli::Arguments args;
        int status;
        std::string written;  // a file the command must have made, or ""
    };
    // The commands run in this order on one folder. Rebuild must make a file named --force from
    // its third operand, and purge comes last because it rewrites -e.txt, removing the -light
    // entity and leaving kWorld.
    const std::vector<Case> cases = {
        {{"probe", "--", "-m.bsp"}, 0, ""},
        {{"info", "--", "-m.bsp"}, 0, ""},
        {{"verify", "--", "-e.txt"}, 0, ""},
        {{"census", "--", "-e.txt"}, 0, ""},
        {{"tree", "--", "-e.txt"}, 0, ""},
        {{"export", "-o", "-out.txt", "--", "-m.bsp"}, 0, "-out.txt"},
        {{"rebuild", "--", "-m.bsp", "-e.txt", "--force"}, 0, "--force"},
        {{"purge", "--", "-e.txt", "-light"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const test::CommandRun run = test::runTool(c.args);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        if (!c.written.empty()) {
            EXPECT_TRUE(fileExists(c.written));
        }
    }
    EXPECT_EQ(readFile("-e.txt"), kWorld);

    // After "--", "--force" is only a name: a file that fails the check is not forced in.
    writeFile("-bad.txt", "{\n\"classname\" worldspawn\n}\n");
    // Removes what the rebuild above made, so that the file's absence below speaks for the second
    // rebuild alone.
    ASSERT_EQ(std::remove("--force"), 0);
    EXPECT_EQ(test::runTool({"rebuild", "--", "-m.bsp", "-bad.txt", "--force"}).status, 1);
    EXPECT_FALSE(fileExists("--force"));
}

TEST_F(EndOfOptionsTest, AnUnknownOptionIsAUsageErrorThatPointsAtTheEndOfOptions) {
    for (const cli::Arguments& args :
         {cli::Arguments{"verify", "-e.txt"}, cli::Arguments{"export", "-m.bsp"},
          cli::Arguments{"rebuild", "-m.bsp", "-e.txt", "new.bsp"}}) {
        SCOPED_TRACE(args[0]);
        const test::CommandRun run = test::runTool(args);
        EXPECT_EQ(run.status, cli::kUsageError);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("vantor-bsp: unknown option \"-", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("--"), std::string::npos);
    }
    // new.bsp is not among the names: the rebuild stopped before it wrote anything.
    EXPECT_EQ(test::listFolder("."), (std::vector<std::string>{"-e.txt", "-m.bsp"}));
}

/*
 * Runs the check command on small entity texts and maps, and compares the problems on standard
 * output with the summary and tool errors on standard error. Problem lines carry the line number
 * within the text, so each expected number depends on how the input is laid out. The status ranks
 * the outcome: 0 when at most notes are reported, 1 for a warning or an error, 2 when an input or
 * definitions file cannot be read. Options may change a problem's severity or hide it, and the
 * status follows what is left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "entities/map_problems.h"
#include "tests/cli/command_run.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::writeFile;

namespace {

class CheckCommandTest : public test::ProcessStateTest {
protected:
    // Goes through the same in-process runner as the other command tests, which keeps the two
    // streams apart; most tests here depend on that split.
    test::CommandRun run(const cli::Arguments& args) { return test::runTool(args); }
};

const std::string kWorld = "{\n\"classname\" \"worldspawn\"\n}\n";

}  // namespace

TEST_F(CheckCommandTest, PrintsEachProblemAsCompilersDoAndTheSummaryOnStandardError) {
    writeFile("e.txt", kWorld +
                           "{\n\"classname\" \"light\"\n\"origin\" \"0 0\"\n\"a\"  \"b\"\n}\n"
                           "{\n\"classname\" \"lamp\"\n\"targetname\" \"t\"\n}\n");
    const test::CommandRun checked = run({"check", "e.txt"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.out,
              "e.txt:6: warning: entity 2 (light): origin \"0 0\" should be three numbers "
              "[bad-vector]\n"
              "e.txt:7: error: Line should be of the format: \"<string>\" \"<string\" [syntax]\n"
              "e.txt:11: note: entity 3 (lamp): no link key names targetname \"t\" "
              "[untargeted-name]\n");
    EXPECT_EQ(checked.err, "check: 1 error, 1 warning, 1 note in 1 file.\n");
}

// One file yields a single note and the other a single warning, so each option's effect shows in
// the status and in the number of lines printed.
TEST_F(CheckCommandTest, ExitsByTheWorstProblemReportedAndTheOptionsChangeWhatIsReported) {
    writeFile("notes.txt", kWorld + "{\n\"classname\" \"lamp\"\n\"targetname\" \"t\"\n}\n");
    writeFile("warns.txt", "{\n\"classname\" \"lamp\"\n}\n");
    // Severity options act before the -W threshold and the status. Raising the note to a warning
    // turns status 0 into 1, and lowering the warning to a note turns 1 into 0. A problem below
    // the threshold is neither printed nor counted in the status. -Werror is -W with the value
    // "error", so it hides warnings; it does not turn them into errors as it does in compilers.
    const struct {
        cli::Arguments args;
        int status;
        std::size_t lines;
    } cases[] = {
        {{"check", "notes.txt"}, 0, 1},
        {{"check", "notes.txt", "--warning=untargeted-name"}, 1, 1},
        {{"check", "notes.txt", "--error", "untargeted-name,syntax"}, 1, 1},
        {{"check", "notes.txt", "-W", "warning"}, 0, 0},
        {{"check", "warns.txt"}, 1, 1},
        {{"check", "warns.txt", "--note=missing-worldspawn"}, 0, 1},
        {{"check", "warns.txt", "--ignore=missing-worldspawn"}, 0, 0},
        {{"check", "warns.txt", "-W", "error"}, 0, 0},
        {{"check", "warns.txt", "-Werror"}, 0, 0},
        {{"check", "notes.txt", "-Wnote"}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const test::CommandRun checked = run(c.args);
        EXPECT_EQ(checked.status, c.status);
        // Each problem takes one line and the summary goes to the other stream, so counting line
        // feeds counts problems.
        EXPECT_EQ(
            static_cast<std::size_t>(std::count(checked.out.begin(), checked.out.end(), '\n')),
            c.lines);
    }
    const test::CommandRun wrong = run({"check", "warns.txt", "--ignore=no-such-problem"});
    EXPECT_EQ(wrong.status, cli::kUsageError);
    EXPECT_NE(wrong.err.find("--ignore names no problem \"no-such-problem\""), std::string::npos);
    EXPECT_EQ(run({"check", "warns.txt", "-W", "loud"}).status, cli::kUsageError);
    // The help names every problem, so that a user finds what to pass.
    const test::CommandRun help = run({"check", "--help"});
    EXPECT_EQ(help.status, 0);
    // Iterating over the tool's own table makes a newly added kind fail here until the help
    // describes it.
    for (const auto& info : entities::problemKinds()) {
        EXPECT_NE(help.out.find("  " + std::string(info.name) + " "), std::string::npos)
            << info.name;
    }
    EXPECT_EQ(run({"check"}).status, cli::kUsageError);
}

// The missing file is named first, to show that it does not stop the one after it. Status 2 wins
// even though the readable file has no problems.
TEST_F(CheckCommandTest, AnUnreadableInputGivesTwoAndTheOthersAreStillChecked) {
    writeFile("ok.txt", kWorld);
    const test::CommandRun checked = run({"check", "missing.txt", "ok.txt"});
    EXPECT_EQ(checked.status, 2);
    EXPECT_EQ(checked.out, "");
    EXPECT_NE(checked.err.find("vantor-bsp: Could not read the entities file [missing.txt]"),
              std::string::npos);
    EXPECT_NE(checked.err.find("check: 0 errors, 0 warnings, 0 notes in 1 file; 1 file not "
                               "readable.\n"),
              std::string::npos);

    // A missing definitions file also gives 2, though the input itself can be read.
    const test::CommandRun noDefs = run({"check", "ok.txt", "--defs", "missing.fgd"});
    EXPECT_EQ(noDefs.status, 2);
    EXPECT_NE(noDefs.err.find("Could not read the definitions file [missing.fgd]"),
              std::string::npos);
}

TEST_F(CheckCommandTest, ChecksAMapsEntityLumpInMemoryAndWritesNothing) {
    test::TestBspWriter(59, 33)
        .lump(0, "data")
        .lump(29, std::string("{\n\"classname\" \"worldspawn\"\n}\n{\n\"target\" \"x\"\n}\n\0", 48))
        .writeTo("dm.bsp");
    const std::vector<std::string> before = test::listFolder(".");
    const test::CommandRun checked = run({"check", "dm.bsp"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.out,
              "dm.bsp:4: warning: entity 2 has no classname [missing-classname]\n"
              "dm.bsp:5: warning: entity 2: target \"x\" names no entity's targetname "
              "[unknown-target]\n");
    EXPECT_EQ(test::listFolder("."), before);

    // A map cut short inside its entity lump is not checked: the missing bytes would read as
    // zeros of the text's own.
    const std::string whole = test::readFile("dm.bsp");
    // The cut point is taken from the map's own directory, so it stays ten bytes into the entity
    // lump if the lumps before it change size.
    const bsp::BspLump entities = test::entryOf(whole, 29);
    test::writeFile("short.bsp", whole.substr(0, static_cast<std::size_t>(entities.offset + 10)));
    const test::CommandRun cut = run({"check", "short.bsp"});
    EXPECT_EQ(cut.status, 2);
    EXPECT_EQ(cut.out, "");
    EXPECT_NE(cut.err.find("[short.bsp] is cut short"), std::string::npos) << cut.err;
}

// The suggested key "targetname" is declared only in the included file and reaches "light" through
// its base class, so the message proves that both steps worked. The unknown @junk is passed over
// without a word: standard error holds the summary alone.
TEST_F(CheckCommandTest, TheDefinitionsFileIsReadAndItsOwnFaultsGoToStandardError) {
    writeFile("game.fgd",
              "@include \"base.fgd\"\n@PointClass base(Named) = light [ ]\n@junk\n"
              "@SolidClass = worldspawn [ ]\n");
    writeFile("base.fgd", "@BaseClass = Named [ targetname(target_source) ]\n");
    writeFile("e.txt", kWorld + "{\n\"classname\" \"light\"\n\"targetnmae\" \"t\"\n}\n");
    const test::CommandRun checked = run({"check", "--defs", "game.fgd", "e.txt"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.out,
              "e.txt:6: warning: entity 2 (light): class \"light\" has no key \"targetnmae\"; "
              "did you mean \"targetname\"? [unknown-key]\n");
    EXPECT_EQ(checked.err, "check: 0 errors, 1 warning, 0 notes in 1 file.\n");
    writeFile("bad.fgd", "@PointClass = light [ key(string ]\n");
    // Only the first line of standard error is compared, as the summary follows it. The fault
    // skips one key rather than the whole file.
    const test::CommandRun faulty = run({"check", "--defs", "bad.fgd", "e.txt"});
    EXPECT_EQ(faulty.err.substr(0, faulty.err.find('\n')),
              "bad.fgd:1: warning: class \"light\": expected \")\" after the type of key "
              "\"key\", found \"]\"; key \"key\" is skipped [definitions]");
}

// Mixes two file formats in one run. "wait" draws no warning because the second file's "light"
// declares it, and "x" is rejected because that file gives the key "light" an integer type.
TEST_F(CheckCommandTest, SeveralDefinitionsFilesAddUpInOrderAndLimitsAreChosenByName) {
    // A game ships a base file and an expansion's file that builds on it and redefines a class.
    writeFile("base.def",
              "/*QUAKED worldspawn (0 0 0) ?\n*/\n"
              "/*QUAKED light (0 1 0) (-8 -8 -8) (8 8 8) START_OFF\n-------- KEYS --------\n"
              "light : brightness\n*/\n");
    writeFile("more.ent",
              "<?xml version=\"1.0\"?>\n<classes>\n"
              "<point name=\"light\" box=\"-8 -8 -8 8 8 8\">\n"
              "<integer key=\"light\" name=\"Brightness\"/>\n<real key=\"wait\" name=\"Wait\"/>\n"
              "</point>\n<point name=\"lamp\"/>\n</classes>\n");
    writeFile("e.txt", kWorld +
                           "{\n\"classname\" \"light\"\n\"wait\" \"1\"\n\"light\" \"x\"\n}\n"
                           "{\n\"classname\" \"lamp\"\n\"" +
                           std::string(40, 'k') + "\" \"1\"\n}\n");
    const test::CommandRun both =
        run({"check", "--defs", "base.def", "--defs", "more.ent", "--limits", "moraine", "e.txt"});
    EXPECT_EQ(both.out,
              "e.txt:7: warning: entity 2 (light): light \"x\" should be a whole number "
              "[bad-number]\n"
              "e.txt:11: warning: entity 3 (lamp): the key \"" +
                  std::string(32, 'k') +
                  "...\" is 40 bytes long; the moraine limits allow 31 [long-key]\n"
                  "e.txt:11: warning: entity 3 (lamp): class \"lamp\" has no key \"" +
                  std::string(40, 'k') + "\" [unknown-key]\n");
    EXPECT_EQ(both.err, "check: 0 errors, 3 warnings, 0 notes in 1 file.\n");

    const test::CommandRun unknown = run({"check", "--limits", "huge", "e.txt"});
    EXPECT_EQ(unknown.status, 64);
    EXPECT_NE(unknown.err.find("--limits names no profile \"huge\""), std::string::npos);
    // One readable definitions file does not make up for a missing one, since checking against
    // half the classes would report false problems.
    const test::CommandRun missing =
        run({"check", "--defs", "base.def", "--defs", "no.fgd", "e.txt"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("[no.fgd]"), std::string::npos) << missing.err;
}

// A single input gives its record as the top-level object, while several give an "inputs" array in
// command-line order plus a "failed" list. A reader of this output has to handle both shapes.
TEST_F(CheckCommandTest, JsonGivesTheSameRecords) {
    writeFile("a.txt", "{\n\"classname\" \"lamp\"\n}\n");
    writeFile("b.txt", kWorld);
    const test::CommandRun one = run({"check", "a.txt", "--json"});
    EXPECT_EQ(one.status, 1);
    const auto document = nlohmann::json::parse(one.out);
    EXPECT_EQ(document, nlohmann::json::parse(R"({
        "file": "a.txt", "kind": "text", "readable": true, "lines": 3, "entities": 1,
        "errors": 0, "warnings": 1, "notes": 0,
        "problems": [{"line": 1, "entity": null, "severity": "warning",
                      "name": "missing-worldspawn", "text": "the map has no worldspawn entity"}]
    })"));

    const test::CommandRun several = run({"check", "--json", "a.txt", "b.txt", "gone.txt"});
    EXPECT_EQ(several.status, 2);
    const auto all = nlohmann::json::parse(several.out);
    // This is an ASSERT because the lines below index the array, and indexing a const JSON array
    // past its end is undefined.
    ASSERT_EQ(all["inputs"].size(), 3u);
    EXPECT_EQ(all["inputs"][1]["problems"], nlohmann::json::array());
    EXPECT_EQ(all["inputs"][2]["readable"], false);
    // "failed" holds inputs with a warning as well as unreadable ones: a.txt lacks a worldspawn
    // and gone.txt does not exist, while b.txt has no problems and stays out.
    EXPECT_EQ(all["failed"], nlohmann::json::parse(R"(["a.txt", "gone.txt"])"));
}

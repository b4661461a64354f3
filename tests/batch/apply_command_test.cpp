/*
 * Runs the apply command through test::runTool and checks its exit status, its two output streams
 * and the files it leaves behind. The fixture writes a rule file, an entity text and a map with
 * the same entities before each test, and one expected text, with its line ends adapted, serves
 * for both kinds of input. The tests go from plain results through dry runs, refused arguments and
 * links to batches where some inputs fail. Paths are relative and some folder listings are exact,
 * so a file added to the fixture changes what those listings must hold.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch/apply_run.h"
#include "tests/cli/command_run.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::fileExists;
using test::readFile;
using test::writeFile;

namespace {

const std::string kRules =
    "; retune the doors, drop the snipers, add a start\n"
    "filter:\n{ \"classname\" \"weapon_sniper\" }\n"
    "modify:\n{\n  match: { \"classname\" \"func_door\" }\n  replace: { \"speed\" \"200\" }\n"
    "  delete: { \"wait\" \"/./\" }\n}\n"
    "add:\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 64\"\n}\n";

// Trailing blanks on kept lines show that untouched entities keep their bytes.
const std::string kWorld = "{ \r\n\"classname\" \"worldspawn\" \r\n}\r\n";
const std::string kSniper = "{\r\n\"classname\" \"weapon_sniper\"\r\n}\r\n";
const std::string kDoor =
    "{\r\n\"classname\" \"func_door\"\r\n\"wait\" \"4\"\r\n\"speed\" \"100\"\r\n}\r\n";
const std::string kLight = "{\r\n\"classname\" \"light\"\t\r\n}\r\n";
// Counted from zero the entities are world 0, sniper 1, door 2 and light 3, which is why the
// reports name the door as entity 2. The strings are initialised in the order they are defined, so
// the pieces must stand above this line.
const std::string kEntities = kWorld + kSniper + kDoor + kLight;
// The sniper is gone, the door has lost "wait" and has the new speed, and the added start comes
// last. World and light are the input's own strings, blanks and tab included.
const std::string kApplied =
    kWorld + "{\r\n\"classname\" \"func_door\"\r\n\"speed\" \"200\"\r\n}\r\n" + kLight +
    "{\r\n\"classname\" \"info_player_start\"\r\n\"origin\" \"0 0 64\"\r\n}\r\n";

// Drops a carriage return only when a line feed follows it, so "a\r\nb\r" becomes "a\nb\r".
std::string lf(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out += text[i];
        }
    }
    return out;
}

// A version-59 map whose entity lump holds entities (LF line ends, the closing zero byte).
void writeMap(const std::string& path, const std::string& entities) {
    // The lumps on both sides of the entity lump and the one at the last index hold text, so an
    // entity lump that grows or shrinks at their expense is noticed.
    test::TestBspWriter(59, 33)
        .lump(0, "planes")
        .lump(28, "lump before")
        .lump(29, lf(entities) + '\0')
        .lump(30, "lump after")
        .lump(32, "last")
        .writeTo(path);
}

// Takes the map's bytes, not a path. The lump is found through its own entry, so it compares equal
// even if it has moved within the file.
std::string lumpOf(const std::string& map, int index) {
    const bsp::BspLump entry = test::entryOf(map, index);
    return map.substr(static_cast<std::size_t>(entry.offset),
                      static_cast<std::size_t>(entry.length));
}

class ApplyCommandTest : public test::ProcessStateTest {
protected:
    void SetUp() override {
        // The base class goes first: the files below have relative paths and need the state it
        // sets up for the process.
        ProcessStateTest::SetUp();
        writeFile("rules.txt", kRules);
        writeFile("e.txt", kEntities);
        writeMap("dm.bsp", kEntities);
    }
    test::CommandRun run(const cli::Arguments& args) { return test::runTool(args); }
};

}  // namespace

// The counts add up as 4 - 1 removed + 1 added = 4; the changed door does not alter the total.
TEST_F(ApplyCommandTest, OnTextRewritesOnlyTheEntitiesTheRulesChange) {
    const test::CommandRun applied = run({"apply", "rules.txt", "e.txt", "-o", "out.txt"});
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.out,
              "e.txt: 1 removed, 1 changed, 1 added; 4 entities before, 4 after.\n"
              "Wrote [out.txt].\n");
    EXPECT_EQ(readFile("out.txt"), kApplied);
    EXPECT_EQ(readFile("e.txt"), kEntities);

    // Line feeds alone stay as they are in the entities no rule touches.
    writeFile("lf.txt", lf(kEntities));
    ASSERT_EQ(run({"apply", "rules.txt", "lf.txt", "-o", "lf-out.txt"}).status, 0);
    // Line ends are mixed here: kept entities keep their line feeds, while the entities the rules
    // change or add are written with \r\n even into this text.
    EXPECT_EQ(readFile("lf-out.txt"),
              lf(kWorld) + "{\r\n\"classname\" \"func_door\"\r\n\"speed\" \"200\"\r\n}\r\n" +
                  lf(kLight) +
                  "{\r\n\"classname\" \"info_player_start\"\r\n\"origin\" \"0 0 64\"\r\n}\r\n");
}

TEST_F(ApplyCommandTest, OnAMapChangesTheEntityLumpAndNoOtherLump) {
    const test::CommandRun applied = run({"apply", "rules.txt", "dm.bsp", "-o", "new.bsp"});
    ASSERT_EQ(applied.status, 0) << applied.out << applied.err;
    EXPECT_NE(applied.out.find("Finished writing new BSP file.\n"), std::string::npos);
    const std::string before = readFile("dm.bsp");
    const std::string after = readFile("new.bsp");
    EXPECT_EQ(before.substr(0, 8), after.substr(0, 8));
    for (int i = 0; i < 33; ++i) {
        SCOPED_TRACE(i);
        if (i == 29) {
            // In a map the changed and added entities get line feeds alone, unlike in a text file,
            // and the closing zero byte is still there.
            EXPECT_EQ(lumpOf(after, i), lf(kApplied) + '\0');
        } else {
            EXPECT_EQ(lumpOf(after, i), lumpOf(before, i));
        }
    }
    // The map's entities, read back through the tool, are the text's.
    EXPECT_EQ(run({"diff", "new.bsp", "out.txt"}).status, 2);  // no out.txt yet
    ASSERT_EQ(run({"apply", "rules.txt", "e.txt", "-o", "out.txt"}).status, 0);
    // The map has line feeds and the text has \r\n, so equality here is one of entities and not of
    // bytes.
    EXPECT_EQ(run({"diff", "new.bsp", "out.txt"}).status, 0);
}

TEST_F(ApplyCommandTest, DryRunWritesNothingAndCountsPerRuleInFileOrder) {
    const test::CommandRun dry = run({"apply", "--dry-run", "rules.txt", "e.txt", "dm.bsp"});
    EXPECT_EQ(dry.status, 0);
    // Text and map hold the same entities, so one report serves for both inputs.
    const std::string perInput =
        ": would remove 1, change 1, add 1; 4 entities before, 4 after.\n"
        "  line 3 filter: 1 removed\n"
        "  line 5 modify: 1 changed, 1 matched (entity 2)\n"
        "  line 11 add: 1 added\n";
    EXPECT_EQ(dry.out, "e.txt" + perInput + "dm.bsp" + perInput + "apply: 2 inputs: 2 done.\n");
    // The exact listing would also show a temporary file left behind.
    EXPECT_EQ(test::listFolder("."), (std::vector<std::string>{"dm.bsp", "e.txt", "rules.txt"}));

    const test::CommandRun json = run({"apply", "rules.txt", "dm.bsp", "--dry-run", "--json"});
    const auto document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["dry_run"], true);
    const auto& input = document["inputs"][0];
    EXPECT_EQ(input["input"], "dm.bsp");
    EXPECT_EQ(input["kind"], "map");
    EXPECT_EQ(input["removed"], 1);
    EXPECT_EQ(input["entities_after"], 4);
    // The second rule in file order. "touched" holds indices into the input as it was before the
    // sniper was removed, so the door is 2. The door has both keys the rule names, so neither
    // "missing" count rises.
    EXPECT_EQ(input["rules"][1], (nlohmann::json{{"file", "rules.txt"},
                                                 {"line", 5},
                                                 {"section", "modify"},
                                                 {"removed", 0},
                                                 {"changed", 1},
                                                 {"added", 0},
                                                 {"matched", 1},
                                                 {"touched", {2}},
                                                 {"delete_missing", 0},
                                                 {"replace_missing", 0}}));
    EXPECT_TRUE(document["failed"].empty());
}

TEST_F(ApplyCommandTest, AStrictRunRefusesARuleFileWithWarningsBeforeAnyInputIsTouched) {
    // The slashes make this a regular expression, and its bracket is never closed.
    writeFile("bad.txt", "filter:\n{ \"classname\" \"/[/\" }\n");
    // With --in-place anything written would land in e.txt, which is compared below.
    const test::CommandRun bad = run({"apply", "bad.txt", "e.txt", "--in-place", "--strict"});
    EXPECT_EQ(bad.status, cli::kUsageError);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err,
              "bad.txt:2: error: the regular expression /[/ does not compile (missing ]: [); it "
              "matches no value\n"
              "vantor-bsp: the rule files have 1 line that servers skip or may read otherwise "
              "than meant (--strict). Nothing was done.\n");
    EXPECT_EQ(readFile("e.txt"), kEntities);

    // A rule file that cannot be read is a usage error without --strict too, and even in a dry
    // run.
    const test::CommandRun missing = run({"apply", "none.txt", "e.txt", "--dry-run"});
    EXPECT_EQ(missing.status, cli::kUsageError);
    EXPECT_EQ(missing.err,
              "vantor-bsp: Could not read the rule file [none.txt]: No such file or "
              "directory.\n");
}

TEST_F(ApplyCommandTest, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
    ASSERT_EQ(::mkdir("out", 0755), 0);
    writeFile("out/dm.bsp", "taken");
    // A second name for the same file: comparing path strings would not reveal it, only the file's
    // identity does.
    ASSERT_EQ(::link("e.txt", "hard.txt"), 0);
    ASSERT_EQ(::symlink("rules.txt", "rules-link.txt"), 0);
    // Two outputs that are one file by a link, though nothing is there yet.
    ASSERT_EQ(::mkdir("linked", 0755), 0);
    // The target is relative to the link's own folder, so linked/dm.bsp points at linked/e.txt,
    // which does not exist yet. That is also where the output for e.txt would go, so both outputs
    // would end up in one file.
    ASSERT_EQ(::symlink("e.txt", "linked/dm.bsp"), 0);
    // In order: a hard link to the input, the rule file, a link to the rule file, the rule file as
    // an input, two outputs joined by a link, outputs that fall on their inputs, two inputs with
    // the same file name, one input spelled in two ways, and an output folder that does not exist.
    const std::vector<cli::Arguments> refused = {
        {"apply", "rules.txt", "e.txt", "-o", "./hard.txt"},
        {"apply", "rules.txt", "e.txt", "-o", "rules.txt"},
        {"apply", "rules.txt", "e.txt", "-o", "rules-link.txt"},
        {"apply", "rules.txt", "rules-link.txt", "--in-place"},
        {"apply", "rules.txt", "dm.bsp", "e.txt", "--out-dir", "linked"},
        {"apply", "rules.txt", "dm.bsp", "e.txt", "--out-dir", "."},
        {"apply", "rules.txt", "out/dm.bsp", "dm.bsp", "--out-dir", "out"},
        {"apply", "rules.txt", "dm.bsp", "./dm.bsp", "--in-place"},
        {"apply", "rules.txt", "e.txt", "--out-dir", "nowhere"},
    };
    for (const cli::Arguments& args : refused) {
        SCOPED_TRACE(testing::PrintToString(args));
        const test::CommandRun result = run(args);
        EXPECT_EQ(result.status, cli::kUsageError);
        EXPECT_NE(result.err.find("Nothing was written."), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // Looked at once after all the runs, so a write by any of them would show.
    EXPECT_EQ(readFile("e.txt"), kEntities);
    EXPECT_EQ(readFile("out/dm.bsp"), "taken");
    EXPECT_EQ(readFile("rules.txt"), kRules);
    // This file would appear if an output had been written through the link in that folder.
    EXPECT_FALSE(fileExists("linked/e.txt"));
}

TEST_F(ApplyCommandTest, OutputsThatTurnOutToBeOneFileAreWrittenOnce) {
    // As a file system that folds case makes "Map.txt" and "map.txt" one file: the second
    // output, found to be the file the first one wrote, is refused.
    batch::OutputClaims claims;
    // An empty optional means the write went well; a string would be the reason it failed.
    const auto writeA = [] {
        writeFile("a.txt", "first");
        return std::optional<std::string>();
    };
    EXPECT_EQ(claims.writeOnce("a.txt", writeA), std::nullopt);
    // Linked only after a.txt has been written, so nothing known before the first write could tell
    // that the two names are one file.
    ASSERT_EQ(::link("a.txt", "b.txt"), 0);
    bool wroteB = false;
    const auto refused = claims.writeOnce("b.txt", [&] {
        wroteB = true;
        return std::optional<std::string>();
    });
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("[b.txt] is the file [a.txt]"), std::string::npos) << *refused;
    EXPECT_FALSE(wroteB);
    EXPECT_EQ(readFile("a.txt"), "first");
    // A file that is none of the written ones is written.
    EXPECT_EQ(claims.writeOnce("c.txt", [] { return std::optional<std::string>(); }), std::nullopt);
}

TEST_F(ApplyCommandTest, InPlaceReplacesWhatChangesKeepingModeAndLeavesTheRestAlone) {
    writeFile("plain.txt", kWorld + kLight);
    // An unusual mode, so that a replacement made with default permissions would be noticed.
    ASSERT_EQ(::chmod("dm.bsp", 0640), 0);
    ASSERT_EQ(::symlink("dm.bsp", "link.bsp"), 0);
    const test::CommandRun applied =
        run({"apply", "rules.txt", "e.txt", "link.bsp", "plain.txt", "--in-place", "-j", "1"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(readFile("e.txt"), kApplied);
    EXPECT_EQ(lumpOf(readFile("dm.bsp"), 29), lf(kApplied) + '\0');
    struct stat st {};
    // lstat looks at the link itself and stat at the map behind it: the link must still be a link
    // while its target has the new content and the old mode.
    ASSERT_EQ(::lstat("link.bsp", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat("dm.bsp", &st), 0);
    // The mask drops the file type bits, which st_mode holds as well.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Nothing to remove or change, but an entity to add.
    EXPECT_EQ(readFile("plain.txt"), kWorld + kLight +
                                         "{\r\n\"classname\" \"info_player_start\"\r\n\"origin\" "
                                         "\"0 0 64\"\r\n}\r\n");
    EXPECT_NE(applied.out.find("Replaced [link.bsp].\n"), std::string::npos);
    EXPECT_EQ(test::listFolder("."),
              (std::vector<std::string>{"dm.bsp", "e.txt", "link.bsp", "plain.txt", "rules.txt"}));

    // No entity has this class name, so there is nothing to remove, change or add.
    writeFile("none.txt", "filter:\n{ \"classname\" \"nothing\" }\n");
    const std::string mapBefore = readFile("dm.bsp");
    const test::CommandRun idle = run({"apply", "none.txt", "dm.bsp", "e.txt", "--in-place"});
    EXPECT_EQ(idle.status, 0);
    EXPECT_NE(idle.out.find("No entity changed; [dm.bsp] is unchanged.\n"), std::string::npos);
    EXPECT_EQ(readFile("dm.bsp"), mapBefore);
    EXPECT_EQ(readFile("e.txt"), kApplied);
}

TEST_F(ApplyCommandTest, ALinkPlantedInTheOutputFolderIsNotWrittenThroughUnlessAsked) {
    ASSERT_EQ(::mkdir("out", 0755), 0);
    writeFile("victim.txt", "precious");
    writeFile("victim.bsp", "precious map");
    // Link targets count from the folder of the link, so "../victim.txt" is the file beside the
    // out folder.
    ASSERT_EQ(::symlink("../victim.txt", "out/e.txt"), 0);
    ASSERT_EQ(::symlink("../victim.bsp", "out/dm.bsp"), 0);
    const test::CommandRun refused =
        run({"apply", "rules.txt", "e.txt", "dm.bsp", "--out-dir", "out"});
    // Status 1 and not a usage error: the arguments are accepted, and the outputs fail one by one.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("[out/e.txt]: it is a symbolic link, which outputs there do not "
                               "follow. It is unchanged."),
              std::string::npos)
        << refused.err;
    // For the map the reason is looked for in standard output, for the text in standard error.
    EXPECT_NE(refused.out.find("[out/dm.bsp: it is a symbolic link"), std::string::npos)
        << refused.out;
    EXPECT_EQ(readFile("victim.txt"), "precious");
    EXPECT_EQ(readFile("victim.bsp"), "precious map");
    struct stat st {};
    ASSERT_EQ(::lstat("out/e.txt", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    const test::CommandRun followed =
        run({"apply", "rules.txt", "e.txt", "dm.bsp", "--out-dir", "out", "--follow-links"});
    EXPECT_EQ(followed.status, 0) << followed.err;
    // With --follow-links the result goes to the file the link points at, replacing its content.
    EXPECT_EQ(readFile("victim.txt"), kApplied);
    EXPECT_NE(readFile("victim.bsp"), "precious map");
}

TEST_F(ApplyCommandTest, ABatchWithFailingInputsDoesTheOthersAndNamesEachFailure) {
    ASSERT_EQ(::mkdir("out", 0755), 0);
    writeFile("bad.txt", "{\n\"classname\" \"x\"\n}\n}\n");
    writeFile("old.bsp", test::headerBytes(46) + std::string(200, '\0'));
    writeMap("dm2.bsp", kDoor);
    // Failing inputs stand between good ones and three jobs share the six inputs, so neither a
    // failure nor the finishing order may disturb the rest.
    const test::CommandRun batch =
        run({"apply", "rules.txt", "e.txt", "missing.txt", "bad.txt", "old.bsp", "dm.bsp",
             "dm2.bsp", "--out-dir", "out", "-j", "3"});
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(test::listFolder("out"), (std::vector<std::string>{"dm.bsp", "dm2.bsp", "e.txt"}));
    EXPECT_EQ(readFile("out/e.txt"), kApplied);
    // Results come in input order whatever order the inputs finish in.
    const std::size_t first = batch.out.find("e.txt: ");
    const std::size_t second = batch.out.find("dm.bsp: ");
    const std::size_t third = batch.out.find("dm2.bsp: ");
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // find gives npos, the largest value, for a missing text. With first < second < third already
    // checked, this one test shows that all three were found.
    EXPECT_NE(third, std::string::npos);
    // rfind picks the last "apply: ", the summary line. It counts 3 + 3 = 6 inputs and names the
    // failed ones in the order they were given.
    EXPECT_EQ(batch.out.substr(batch.out.rfind("apply: ")),
              "apply: 6 inputs: 3 done, 3 failed (missing.txt, bad.txt, old.bsp).\n");
    EXPECT_EQ(batch.err,
              "vantor-bsp: Could not read the file [missing.txt]: No such file or directory.\n"
              "vantor-bsp: The file [bad.txt] is not entity text: line 4 (}): Line should be a "
              "single {.\n"
              "vantor-bsp: The layout of the BSP file [old.bsp] is unknown: its ident is not one "
              "that maps of its version carry.\n");

    // e.txt still has its first content, since the batch above wrote to the out folder.
    const test::CommandRun json =
        run({"apply", "rules.txt", "e.txt", "missing.txt", "--in-place", "--json"});
    EXPECT_EQ(json.status, 1);
    const auto document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["failed"], (nlohmann::json{"missing.txt"}));
    EXPECT_EQ(document["inputs"][0]["output"], "e.txt");
    EXPECT_EQ(document["inputs"][0]["messages"], (nlohmann::json{"Replaced [e.txt]."}));
    EXPECT_EQ(document["inputs"][1]["ok"], false);
    // An input that could not be read has no kind to report, so the key is left out and not set to
    // null.
    EXPECT_FALSE(document["inputs"][1].contains("kind"));
    EXPECT_EQ(document["inputs"][1]["error"],
              "Could not read the file [missing.txt]: No such file or directory.");
    EXPECT_NE(json.err.find("[missing.txt]"), std::string::npos);
}

TEST_F(ApplyCommandTest, AProgressBarGoesToATerminalsStandardErrorOnly) {
    writeFile("f.txt", kEntities);
    const cli::Arguments args = {"apply", "rules.txt", "e.txt", "f.txt", "--dry-run"};
    // The last argument makes standard error a terminal; the run below with only the other one set
    // draws no bar.
    const test::CommandRun terminal = test::runTool(args, false, true);
    // rfind from position 0 finds the text only at the very start. The 30 dots are a bar with
    // nothing done yet, 0 of 2.
    EXPECT_EQ(terminal.err.rfind("\rapply [" + std::string(30, '.') + "] 0/2", 0), 0u)
        << terminal.err;
    EXPECT_EQ(terminal.err.back(), '\r');  // cleared at the end
    // The report on standard output must be the same with or without a bar.
    EXPECT_EQ(terminal.out, test::runTool(args).out);
    EXPECT_EQ(test::runTool(args, true, false).err, "");
    // One input needs no bar.
    EXPECT_EQ(test::runTool({"apply", "rules.txt", "e.txt", "--dry-run"}, false, true).err, "");
}

TEST_F(ApplyCommandTest, WrongArgumentsAreUsageErrors) {
    // In order: no rules, no input, no place for the result, two places at once, one output file
    // for two inputs, a job count of zero, and a count with a letter behind the number.
    const std::vector<cli::Arguments> wrong = {
        {"apply"},
        {"apply", "rules.txt"},
        {"apply", "rules.txt", "e.txt"},
        {"apply", "rules.txt", "e.txt", "-o", "x", "--in-place"},
        {"apply", "rules.txt", "e.txt", "dm.bsp", "-o", "x"},
        {"apply", "rules.txt", "e.txt", "--dry-run", "-j", "0"},
        {"apply", "rules.txt", "e.txt", "--dry-run", "-j", "2x"},
    };
    for (const cli::Arguments& args : wrong) {
        SCOPED_TRACE(args.size());
        const test::CommandRun result = run(args);
        EXPECT_EQ(result.status, cli::kUsageError);
        EXPECT_EQ(result.err.rfind("vantor-bsp: ", 0), 0u);
    }
    EXPECT_EQ(readFile("e.txt"), kEntities);
}

TEST_F(ApplyCommandTest, AMapWhoseEntityLumpCannotBeReadSaysNothingWasWritten) {
    // The entry for lump 29 is replaced by one with 4000 and 100000, so the lump claims bytes far
    // beyond the end of this small map.
    test::TestBspWriter(59, 33).lump(29, "{\n}\n").entry(29, 4000, 100000).writeTo("far.bsp");
    const test::CommandRun applied = run({"apply", "rules.txt", "far.bsp", "-o", "out.bsp"});
    EXPECT_EQ(applied.status, 1);
    EXPECT_NE(applied.err.find("lies outside the BSP file [far.bsp]"), std::string::npos)
        << applied.err;
    EXPECT_NE(applied.err.find("; nothing was written.\n"), std::string::npos) << applied.err;
    // The failure must not leave an empty or partial output either.
    EXPECT_FALSE(fileExists("out.bsp"));
}

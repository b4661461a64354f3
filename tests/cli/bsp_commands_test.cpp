/*
 * Runs the map commands in-process and checks what a caller can observe: exit status, text on both
 * streams and the files left behind. The fixture writes one small valid map, dm.bsp, before each
 * test, and tests put damaged, cut or foreign maps next to it. Expected offsets and sizes follow
 * from the bytes of those maps, so changing the fixture's lumps changes numbers asserted in
 * several tests. Statuses differ by command: for the same cut map, info, diff and check give 2,
 * while export, rebuild and apply give 1.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "bsp/bsp_variants.h"
#include "bsp/probe.h"
#include "cli/commands.h"
#include "tests/cli/command_run.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::fileExists;
using test::readFile;
using test::TestBspWriter;
using test::writeFile;

namespace {

// Gives each test a version 59 map with 33 directory entries. Header and directory take 8 + 33 * 8
// = 272 bytes, so lump 0 fills 272 to 276 and the entity lump 29 fills 276 to 306. Lump 30 starts
// at 308, the next multiple of four, and ends the file at 312.
class BspCommandsTest : public test::ProcessStateTest {
protected:
    // The tool runs inside the test process, so a relative path in the arguments resolves against
    // the same current folder as the files a test writes.
    test::CommandRun run(const cli::Arguments& args) { return test::runTool(args); }
    void SetUp() override {
        // The base set-up has to come first: dm.bsp is a relative name and lands in whatever
        // folder is current when it is written.
        ProcessStateTest::SetUp();
        TestBspWriter(59, 33)
            .lump(0, "data")
            .lump(29, std::string("{\n\"classname\" \"worldspawn\"\n}\n\0", 30))
            .lump(30, "more")
            .writeTo("dm.bsp");
    }
};

}  // namespace

// A known version is told by status 0 and an unknown one by status 1, but the sentence goes to
// standard output in both cases, as it does for a file that cannot be opened.
TEST_F(BspCommandsTest, ProbePrintsTheMessageAndTellsKnownVariantsByItsStatus) {
    EXPECT_EQ(run({"probe", "dm.bsp"}).out, "This is a Vantor Retail 1.1 BSP file.\n");
    writeFile("q.bsp", test::headerBytes(46));
    EXPECT_EQ(run({"probe", "q.bsp"}).status, 0);
    // Both the ident and the version differ from the fixture's, to show that the message quotes
    // the two values found in the header.
    writeFile("odd.bsp", test::headerBytes(38, "ABCD"));
    const test::CommandRun odd = run({"probe", "odd.bsp"});
    EXPECT_EQ(odd.status, 1);
    EXPECT_EQ(odd.out, "Unknown BSP File type [ABCD] [38].\n");
    EXPECT_EQ(run({"probe", "missing.bsp"}).out,
              "This is not a BSP file. [missing.bsp: No such file or directory]\n");
}

// Covers the two entry orders, length first and offset first, and then a header for which no
// layout is found. Reading entries in the wrong order would swap the offset and length printed for
// each lump.
TEST_F(BspCommandsTest, InfoListsTheDirectoryWithTheEntityLumpMarked) {
    const test::CommandRun info = run({"info", "dm.bsp"});
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("lump 0\toffset 272\tlength 4\tend 276\n"), std::string::npos);
    // The entity lump's row is told from the others by its trailing "entities" column; the row for
    // lump 0 above ends right after its end offset.
    EXPECT_NE(info.out.find("lump 29\toffset 276\tlength 30\tend 306\tentities\n"),
              std::string::npos);
    EXPECT_EQ(run({"info", "missing.bsp"}).status, 1);
    EXPECT_NE(info.out.find("Layout Vantor: 8-byte header, 33 entries of length then offset, "
                            "entity lump 29.\n"),
              std::string::npos);
    // A map of the id lineage: its entries are read offset first.
    TestBspWriter(46, bsp::findVariant(46)->firstLayout(), "IBSP")
        .lump(0, "{\n}\n")
        .lump(3, "data")
        .writeTo("q3.bsp");
    // With 17 entries the directory ends at 8 + 17 * 8 = 144. Lump 0 holds four bytes from there,
    // which puts lump 3 at 148 and its end at 152.
    const test::CommandRun lineage = run({"info", "q3.bsp"});
    EXPECT_EQ(lineage.status, 0);
    EXPECT_NE(lineage.out.find("Layout IBSP: 8-byte header, 17 entries of offset then length, "
                               "entity lump 0.\n"),
              std::string::npos);
    EXPECT_NE(lineage.out.find("lump 3\toffset 148\tlength 4\tend 152\n"), std::string::npos)
        << lineage.out;
    // An ident its version's maps do not carry: the layout is unknown and nothing is listed.
    writeFile("odd46.bsp", test::headerBytes(46, "QBSP") + std::string(200, '\0'));
    // The file is 8 + 200 = 208 bytes long, more than the 144 that a 17-entry directory needs. The
    // status is 1, not the 2 that info gives for a map cut short.
    const test::CommandRun odd = run({"info", "odd46.bsp", "--json"});
    EXPECT_EQ(odd.status, 1);
    EXPECT_NE(odd.out.find("\"layout\": \"unknown\""), std::string::npos) << odd.out;
    EXPECT_EQ(odd.out.find("\"lumps\""), std::string::npos);
}

// Feeds maps cut at four different places to six commands and expects the same sentence from each.
// What differs is the status and whether the command still does its work: info and export give
// what they can, while rebuild and apply write no map.
TEST_F(BspCommandsTest, AMapCutShortIsSaidToBeCutShortByEveryCommandThatReadsIt) {
    const std::string whole = readFile("dm.bsp");
    // An entity lump longer than what is left of the file once it is cut.
    const std::string big = TestBspWriter(59, 33)
                                .lump(29, "{\n\"classname\" \"worldspawn\"\n\"message\" \"" +
                                              std::string(400, 'm') + "\"\n}\n")
                                .lump(30, "more")
                                .bytes();
    // This text and the rules below are valid, so a refusal by rebuild or apply can only come from
    // the cut map.
    writeFile("e.txt", "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n");
    writeFile("rules.cfg", "filter:\n{\n\"classname\" \"light\"\n}\n");
    struct Case {
        const char* name;
        std::string cut;       // what the cut map holds
        const char* sentence;  // what every command says of it
    };
    // The held count is the cut size minus the lump's start. Cutting at 290 leaves 290 - 276 = 14
    // bytes of lump 29, and cutting at 310 leaves 310 - 308 = 2 bytes of lump 30. The long map has
    // no lump 0, so its entity lump starts at 272 and a cut at 300 leaves 28.
    const std::vector<Case> cases = {
        {"inside the directory", whole.substr(0, 10),
         "The BSP file [cut.bsp] is cut short: it holds 10 of the 272 bytes of its header and lump "
         "directory."},
        {"inside the entity lump", whole.substr(0, 290),
         "The BSP file [cut.bsp] is cut short: it holds 14 of the 30 bytes of lump 29, its entity "
         "lump."},
        {"an entity lump longer than the file", big.substr(0, 300),
         "The BSP file [cut.bsp] is cut short: it holds 28 of the 442 bytes of lump 29, its "
         "entity lump."},
        {"inside a lump after the entity lump", whole.substr(0, 310),
         "The BSP file [cut.bsp] is cut short: it holds 2 of the 4 bytes of lump 30."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("cut.bsp", c.cut);
        // Standard output carries the bare sentence and standard error the same one behind the
        // tool's name, so both expectations are built from one string.
        const std::string said = std::string(c.sentence) + "\n";
        const std::string onError = "vantor-bsp: " + said;

        const test::CommandRun info = run({"info", "cut.bsp"});
        EXPECT_EQ(info.status, 2);
        EXPECT_EQ(info.err, onError);
        // The sentence has to be the last thing printed, after whatever part of the listing could
        // be shown.
        EXPECT_EQ(info.out.substr(info.out.size() - said.size()), said);
        // No entry is shown that the file does not hold.
        EXPECT_EQ(info.out.find("lump 1\t") == std::string::npos, c.cut.size() < 24) << info.out;
        // The JSON form keeps status 2, so a script can rely on the status without reading the
        // document.
        const test::CommandRun json = run({"info", "cut.bsp", "--json"});
        EXPECT_EQ(json.status, 2);
        EXPECT_NE(json.out.find("\"cut_short\""), std::string::npos);

        // Export still writes the part of the text it has and reports its size, yet gives 1, so a
        // caller that looks at the status does not take the text for whole.
        const test::CommandRun exported = run({"export", "cut.bsp", "-o", "cut.txt"});
        EXPECT_EQ(exported.status, 1);
        EXPECT_EQ(exported.err, onError);
        EXPECT_NE(exported.out.find("Exported entities to [cut.txt], size "), std::string::npos);
        EXPECT_NE(exported.out.find(c.sentence), std::string::npos) << exported.out;

        // Rebuild would have to copy the other lumps from the cut map, so it stops before creating
        // the new one.
        const test::CommandRun rebuilt = run({"rebuild", "cut.bsp", "e.txt", "new.bsp"});
        EXPECT_EQ(rebuilt.status, 1);
        EXPECT_EQ(rebuilt.err, onError);
        EXPECT_NE(rebuilt.out.find(std::string(c.sentence) + " Nothing was written.\n"),
                  std::string::npos)
            << rebuilt.out;
        EXPECT_FALSE(fileExists("new.bsp"));

        // Nothing may reach standard output here, since a partial comparison would list the lost
        // entities as differences.
        const test::CommandRun diff = run({"diff", "dm.bsp", "cut.bsp"});
        EXPECT_EQ(diff.status, 2);
        EXPECT_EQ(diff.err, onError);
        EXPECT_EQ(diff.out, "");

        // The two streams are joined because only the presence of the sentence matters here, not
        // which stream carries it.
        const test::CommandRun check = run({"check", "cut.bsp"});
        EXPECT_EQ(check.status, 2);
        EXPECT_NE((check.out + check.err).find(c.sentence), std::string::npos) << check.err;
        // A dry run refuses what a run that writes refuses.
        for (const char* mode : {"--dry-run", "--in-place"}) {
            SCOPED_TRACE(mode);
            const test::CommandRun applied = run({"apply", "rules.cfg", "cut.bsp", mode});
            EXPECT_EQ(applied.status, 1);
            EXPECT_NE(applied.err.find(c.sentence), std::string::npos) << applied.err;
        }
        // The bytes are compared after the --in-place run as well, so a refused apply must leave
        // its input untouched.
        EXPECT_EQ(readFile("cut.bsp"), c.cut);
    }
    // The whole map says nothing of the kind.
    const test::CommandRun info = run({"info", "dm.bsp"});
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.err, "");
}

// The size printed is that of the lump, 30, while the file has 33 bytes: each of the three line
// feeds becomes a carriage return and line feed. The closing zero byte is exported too.
TEST_F(BspCommandsTest, ExportWritesTheEntityFileAndPrintsEachStatus) {
    const test::CommandRun exported = run({"export", "dm.bsp"});
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.out,
              "This is a Vantor Retail 1.1 BSP file.\n"
              "Entities present in this BSP file, size 30.\n"
              "Exported entities to [entities.txt], size 30.\n");
    EXPECT_EQ(readFile("entities.txt"),
              std::string("{\r\n\"classname\" \"worldspawn\"\r\n}\r\n\0", 33));
    EXPECT_EQ(run({"export", "dm.bsp", "-o", "other.txt"}).status, 0);
    EXPECT_TRUE(fileExists("other.txt"));
}

// With the text on standard output, status lines there would corrupt what a pipe receives, so they
// move to the other stream. Neither a file named "-" nor the default entities.txt may appear.
TEST_F(BspCommandsTest, ExportToADashWritesTheTextToStandardOutputAndTheStatusesToStandardError) {
    const test::CommandRun exported = run({"export", "dm.bsp", "-o", "-"});
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.out, std::string("{\r\n\"classname\" \"worldspawn\"\r\n}\r\n\0", 33));
    EXPECT_EQ(exported.err,
              "This is a Vantor Retail 1.1 BSP file.\n"
              "Entities present in this BSP file, size 30.\n"
              "Exported entities to [standard output], size 30.\n");
    EXPECT_FALSE(fileExists("-"));
    EXPECT_FALSE(fileExists("entities.txt"));
}

// The entity lump cannot be located without a known layout, so no output file is created, not even
// an empty one.
TEST_F(BspCommandsTest, ExportStopsAtAnUnknownVersion) {
    writeFile("odd.bsp", test::headerBytes(38));
    const test::CommandRun exported = run({"export", "odd.bsp"});
    EXPECT_EQ(exported.status, 1);
    EXPECT_EQ(exported.out, "Unknown BSP File type [VBSP] [38].\n");
    EXPECT_FALSE(fileExists("entities.txt"));
}

// With no third path the new name is derived from the old, dm.bsp giving dm2.bsp. The text has 32
// bytes; dropping three carriage returns and adding the closing zero byte gives 30, the original
// lump's size, so the new map matches the old byte for byte.
TEST_F(BspCommandsTest, RebuildVerifiesThenWritesTheDerivedNewMap) {
    writeFile("e.txt", "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n");
    const test::CommandRun rebuilt = run({"rebuild", "dm.bsp", "e.txt"});
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.out << rebuilt.err;
    EXPECT_EQ(rebuilt.out,
              "This is a Vantor Retail 1.1 BSP file.\n"
              "There are 1 entities\nIf this is a MP map keep it below 1000\n\n"
              "Sanned 3 lines\n\nFile OK to insert.\n"
              "Loaded new entities, size 30.\n"
              "Finished writing new BSP file.\n");
    EXPECT_EQ(readFile("dm2.bsp"), readFile("dm.bsp"));
    EXPECT_FALSE(fileExists("debug.txt"));
}

// --force lifts the grammar check only. It is passed here to show that it does not get an unknown
// or missing map past the probe.
TEST_F(BspCommandsTest, RebuildStopsAtAMapItDoesNotRecognise) {
    writeFile("e.txt", "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n");
    writeFile("odd.bsp", test::headerBytes(38) + std::string(400, '\0'));
    for (const char* map : {"odd.bsp", "missing.bsp"}) {
        SCOPED_TRACE(map);
        const test::CommandRun rebuilt = run({"rebuild", map, "e.txt", "new.bsp", "--force"});
        EXPECT_EQ(rebuilt.status, 1);
        // Only the probe's line: neither the check nor the rebuild ran.
        EXPECT_EQ(rebuilt.out, bsp::ProbeBspFile(map).message + "\n");
        EXPECT_FALSE(fileExists("new.bsp"));
    }
}

TEST_F(BspCommandsTest, RebuildStopsAtAGrammarErrorUnlessForced) {
    writeFile("bad.txt", "{\n\"classname\" worldspawn\n}\n");
    const test::CommandRun stopped = run({"rebuild", "dm.bsp", "bad.txt", "new.bsp"});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_NE(stopped.out.find("Error on line 2:"), std::string::npos);
    EXPECT_NE(stopped.err.find("vantor-bsp: bad.txt does not pass the check"), std::string::npos);
    EXPECT_FALSE(fileExists("new.bsp"));

    const test::CommandRun forced = run({"rebuild", "dm.bsp", "bad.txt", "new.bsp", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.out;
    EXPECT_TRUE(fileExists("new.bsp"));
}

TEST_F(BspCommandsTest, RebuildRefusesATextWhoseZeroByteWouldCutTheNewMapsEntitiesShort) {
    // The map's text would end at the zero byte, taking the second entity with it.
    writeFile("cut.txt", std::string("{\n\"classname\" \"worldspawn\"\0 stray\n}\n{\n}\n", 40));
    const test::CommandRun stopped = run({"rebuild", "dm.bsp", "cut.txt", "new.bsp"});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_NE(stopped.out.find("Error on line 2:"), std::string::npos);
    EXPECT_NE(stopped.out.find("a map's entities would end there"), std::string::npos);
    EXPECT_FALSE(fileExists("new.bsp"));
    // A zero byte in the last line is where an export ends: that text goes in.
    writeFile("export.txt", std::string("{\n}\n{\n}\0", 9));
    EXPECT_EQ(run({"rebuild", "dm.bsp", "export.txt", "new.bsp"}).status, 0);
}

// The derived name comes out equal to the input here, as the upper-case extension is not matched.
// Writing it would destroy the source map, so the command refuses and the bytes are compared
// afterwards.
TEST_F(BspCommandsTest, RebuildOfAPathWithoutLowerCaseExtensionRefusesToOverwriteIt) {
    writeFile("e.txt", "{\n}\n");
    writeFile("UP.BSP", readFile("dm.bsp"));
    const test::CommandRun rebuilt = run({"rebuild", "UP.BSP", "e.txt"});
    EXPECT_EQ(rebuilt.status, 1);
    EXPECT_NE(rebuilt.out.find("The new BSP file [UP.BSP] is the original BSP file."),
              std::string::npos);
    EXPECT_EQ(readFile("UP.BSP"), readFile("dm.bsp"));
}

// Standard output must stay empty on a usage error, so that text meant for a person never enters a
// pipe.
TEST_F(BspCommandsTest, UsageErrorsGoToStandardErrorWithTheToolsName) {
    for (const cli::Arguments& args :
         {cli::Arguments{"probe"}, cli::Arguments{"frobnicate"}, cli::Arguments{"export", "-o"},
          cli::Arguments{"rebuild", "dm.bsp"}, cli::Arguments{}}) {
        // The last case is an empty command line, for which args[0] would be out of range.
        SCOPED_TRACE(args.empty() ? "" : args[0]);
        const test::CommandRun bad = run(args);
        EXPECT_EQ(bad.status, cli::kUsageError);
        EXPECT_EQ(bad.err.rfind("vantor-bsp: ", 0) == 0 || bad.err.rfind("Usage:", 0) == 0, true)
            << bad.err;
        EXPECT_EQ(bad.out, "");
    }
}

TEST_F(BspCommandsTest, HelpListsEveryCommand) {
    const test::CommandRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* command :
         {"probe", "info", "export", "verify", "census", "purge", "tree", "rebuild"}) {
        // The spaces around the name tie the match to a command's own row; a bare search would
        // also find "tree" or "info" inside running text.
        EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos) << command;
    }
    EXPECT_NE(help.out.find("\"--\" ends the options"), std::string::npos);
    EXPECT_EQ(run({"--version"}).out, "vantor-bsp 1.2r\n");
}

// A length of zero or less is a whole file with nothing to read, which is distinct from a cut one.
// Export accepts it and writes an empty file, while commands that need entities report the damage
// with the length found.
TEST_F(BspCommandsTest, AnEntityLumpOfNoLengthIsExportedEmptyAndCalledDamagedByEveryOtherReader) {
    // Each 32-bit field of 0xFF bytes reads as -1, so offsets are as unusable as lengths. The 8 +
    // 264 bytes make a complete directory, which keeps this from being taken for a cut map.
    std::string allOnes = test::headerBytes(59) + std::string(8 * 33, '\xFF');
    struct Case {
        const char* name;
        std::string map;
        std::int32_t length;
    };
    const std::vector<Case> cases = {
        {"length 0", TestBspWriter(59, 33).entry(29, 0, 272).bytes(), 0},
        {"length -1", TestBspWriter(59, 33).entry(29, -1, 272).bytes(), -1},
        {"a directory of 0xFF bytes", allOnes, -1},
    };
    writeFile("rules.cfg", "filter:\n{\n\"classname\" \"light\"\n}\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("bad.bsp", c.map);
        const test::CommandRun exported = run({"export", "bad.bsp", "-o", "bad.txt"});
        EXPECT_EQ(exported.status, 0) << exported.out;
        EXPECT_EQ(readFile("bad.txt"), "");
        const std::string damaged =
            "The BSP file [bad.bsp] is damaged: its entity lump has a length of " +
            std::to_string(c.length) + ", so it holds no entities.";
        const test::CommandRun check = run({"check", "bad.bsp"});
        EXPECT_EQ(check.status, 2);
        EXPECT_NE((check.out + check.err).find(damaged), std::string::npos) << check.err;
        const test::CommandRun diff = run({"diff", "dm.bsp", "bad.bsp"});
        EXPECT_EQ(diff.status, 2);
        EXPECT_EQ(diff.err, "vantor-bsp: " + damaged + "\n");
        const test::CommandRun applied = run({"apply", "rules.cfg", "bad.bsp", "--in-place"});
        EXPECT_EQ(applied.status, 1);
        EXPECT_NE(applied.err.find(damaged), std::string::npos) << applied.err;
        // The refused --in-place run must not have repaired or rewritten the directory.
        EXPECT_EQ(readFile("bad.bsp"), c.map);
    }
}

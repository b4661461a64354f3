/*
 * Runs the command line tool on maps and on archives of maps, and checks that a bots' navigation
 * file stays tied to its map. Such a file carries the checksum of the map it was made for, so a
 * command that changes a map has to write the new checksum into the navigation file as well,
 * unless told not to. The fixture creates a map, a matching navigation file and an entity file,
 * and the helpers compute a map's checksum and read the one a navigation file holds. Archive tests
 * compare the members before and after a command, which shows what was left alone.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "bsp/map_checksum.h"
#include "bsp/navigation_file.h"
#include "fileio/safe_replacement.h"
#include "tests/archive/zip_fixture.h"
#include "tests/cli/command_run.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::fileExists;
using test::readFile;
using test::writeFile;

namespace {

// The checksum covers the bytes of the whole map file, so a change to the entities changes it. It
// uses the project's own MapChecksum, so the tests check that map and navigation file agree, not
// the arithmetic.
std::int32_t checksumOf(const std::string& bytes) {
    bsp::MapChecksum checksum;
    checksum.update(bytes.data(), bytes.size());
    return checksum.value();
}

// A navigation file of version 5 made for a map with this checksum, then some data.
std::string navigationFor(std::int32_t checksum) {
    // The head is 12 bytes: four letters, the version and the map's checksum, which is filled in
    // on the next line. The filler after it lets a test see that nothing but the head was
    // rewritten.
    bsp::NavigationHead head{'E', 'A', 'A', 'S', 5, 0, 0, 0, 0, 0, 0, 0};
    head = bsp::withMapChecksum(head, checksum);
    return std::string(head.begin(), head.end()) + std::string(500, '\x17');
}

// Needs at least a full head of bytes and one that can be read, since neither the copy nor the
// dereference is checked. Call it on a file the test expects to be valid.
std::int32_t navigationChecksum(const std::string& bytes) {
    bsp::NavigationHead head{};
    std::copy_n(bytes.begin(), head.size(), head.begin());
    return bsp::readNavigationHead(head)->mapChecksum;
}

class ArchiveCommandsTest : public test::ProcessStateTest {
protected:
    test::CommandRun run(const cli::Arguments& args) { return test::runTool(args); }
    void SetUp() override {
        ProcessStateTest::SetUp();
        // The entity lump starts at 276, has 30 bytes with its zero byte and so ends at 306, the
        // numbers that the info command is expected to print further down.
        test::TestBspWriter(59, 33)
            .lump(0, "data")
            .lump(29, std::string("{\n\"classname\" \"worldspawn\"\n}\n\0", 30))
            .lump(30, "more")
            .writeTo("dm.bsp");
        writeFile("dm.aas", navigationFor(checksumOf(readFile("dm.bsp"))));
        // Differs from the map's own entities by the "message" line, so a rebuild from it must
        // give a map with another checksum.
        writeFile("e.txt", "{\r\n\"classname\" \"worldspawn\"\r\n\"message\" \"new\"\r\n}\r\n");
    }
};

}  // namespace

TEST_F(ArchiveCommandsTest, RebuildWritesTheNavigationFileBesideTheNewMapWithItsChecksum) {
    const std::string oldNavigation = readFile("dm.aas");
    // No output name is given, so the tool picks dm2.bsp and names the navigation file to match.
    const test::CommandRun rebuilt = run({"rebuild", "dm.bsp", "e.txt"});
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
    EXPECT_NE(rebuilt.out.find("Finished writing new BSP file.\n"
                               "Wrote the bots' navigation file [dm2.aas] for the new map.\n"),
              std::string::npos);
    const std::string navigation = readFile("dm2.aas");
    EXPECT_EQ(navigationChecksum(navigation), checksumOf(readFile("dm2.bsp")));
    // The old checksum must not come back: a plain copy of dm.aas would otherwise look like a
    // success. From byte 12 on, though, the two files have to be the same.
    EXPECT_NE(navigationChecksum(navigation), navigationChecksum(oldNavigation));
    EXPECT_EQ(navigation.substr(12), oldNavigation.substr(12));
    EXPECT_EQ(readFile("dm.aas"), oldNavigation);

    EXPECT_NE(run({"info", "dm2.bsp"})
                  .out.find("Bots' navigation file [dm2.aas]: made for this map (checksum " +
                            std::to_string(checksumOf(readFile("dm2.bsp"))) + ")."),
              std::string::npos);
}

TEST_F(ArchiveCommandsTest, RebuildWithoutNavigationLeavesItAloneAndInfoCallsTheOldOneOutOfDate) {
    const test::CommandRun rebuilt = run({"rebuild", "dm.bsp", "e.txt", "new.bsp", "--no-aas"});
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
    // With --no-aas the step is skipped silently, so the output does not mention it.
    EXPECT_EQ(rebuilt.out.find("navigation"), std::string::npos);
    EXPECT_FALSE(fileExists("new.aas"));

    // The old navigation file beside the new map, as a rebuild without this step leaves it.
    writeFile("new.aas", readFile("dm.aas"));
    const test::CommandRun info = run({"info", "new.bsp"});
    EXPECT_NE(info.out.find("Bots' navigation file [new.aas]: made for another map"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("the engine calls it out of date"), std::string::npos);
}

TEST_F(ArchiveCommandsTest,
       ARebuildToANameWithoutTheMapsExtensionSaysTheNavigationFileWasNotWritten) {
    const test::CommandRun rebuilt = run({"rebuild", "dm.bsp", "e.txt", "new.map"});
    // The map itself is written, yet the status is 1, so a script notices that the navigation file
    // is missing. Its name is made from a name ending in .bsp, and new.map gives nothing to start
    // from.
    EXPECT_EQ(rebuilt.status, 1);
    EXPECT_TRUE(fileExists("new.map"));
    EXPECT_EQ(rebuilt.err,
              "vantor-bsp: The new map [new.map] has no name ending in .bsp, so the "
              "bots' navigation file [dm.aas] was not written beside it.\n");
}

TEST_F(ArchiveCommandsTest, ListShowsEveryMapOfAnArchiveWithItsVariantAndNavigationFile) {
    // The folder entry and the shader must not be listed, while the ending .BSP counts as a map in
    // capitals too. The second map has no navigation file and consists of a bare header.
    test::writeZip("maps.pk3", {{"maps/", ""},
                                {"maps/dm.bsp", readFile("dm.bsp")},
                                {"maps/dm.aas", readFile("dm.aas"), false},
                                {"maps/other.BSP", test::headerBytes(46), false},
                                {"scripts/dm.shader", "x"}});
    const test::CommandRun listed = run({"list", "maps.pk3"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // The columns are separated by tabs, and the navigation column is left out when there is no
    // such file. The expected second line borrows the text of the probe command, including its
    // line end, so the two commands have to describe a map alike.
    EXPECT_EQ(listed.out,
              "maps.pk3:maps/dm.bsp\tThis is a Vantor Retail 1.1 BSP file.\tmaps/dm.aas\n"
              "maps.pk3:maps/other.BSP\t" +
                  run({"probe", "maps.pk3:maps/other.BSP"}).out);

    EXPECT_EQ(run({"info", "maps.pk3"}).out, listed.out);
    const test::CommandRun json = run({"list", "maps.pk3", "--json"});
    EXPECT_NE(json.out.find("\"navigation\": \"maps/dm.aas\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"navigation\": null"), std::string::npos) << json.out;

    const test::CommandRun info = run({"info", "maps.pk3:maps/dm.bsp"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("lump 29\toffset 276\tlength 30\tend 306\tentities\n"),
              std::string::npos);
    EXPECT_NE(info.out.find("Bots' navigation file [maps.pk3:maps/dm.aas]: made for this map"),
              std::string::npos);
}

TEST_F(ArchiveCommandsTest, ABadArchiveGetsOneSentenceAndNoOutput) {
    writeFile("bad.pk3", "not a zip");
    test::writeZip("evil.pk3", {{"../../dm.bsp", readFile("dm.bsp")}});
    // A null sentence means that the wording is not compared for that case; a failing status and
    // empty output are still required.
    const struct {
        cli::Arguments args;
        const char* sentence;
    } cases[] = {
        {{"list", "bad.pk3"},
         "vantor-bsp: The archive [bad.pk3] is not a zip archive (not a zip "
         "archive).\n"},
        {{"list", "evil.pk3"},
         "vantor-bsp: The archive [evil.pk3] holds a member named "
         "[../../dm.bsp], which climbs out of its folder or starts at the "
         "root; such an archive is not read.\n"},
        {{"info", "evil.pk3:../../dm.bsp"}, nullptr},
        {{"info", "missing.pk3:maps/dm.bsp"},
         "vantor-bsp: The archive [missing.pk3] cannot be "
         "opened: No such file or directory.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const test::CommandRun result = run(c.args);
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(result.out, "");
        if (c.sentence) {
            EXPECT_EQ(result.err, c.sentence);
        }
    }
    // Neither a missing archive nor the member with the climbing name may leave a file behind, so
    // the folder holds just what the test put there.
    EXPECT_EQ(test::listFolder("."),
              (std::vector<std::string>{"bad.pk3", "dm.aas", "dm.bsp", "e.txt", "evil.pk3"}));
}

namespace {

// Adds one entity. The map from SetUp has no info_player_start, so finding that name in a map
// proves that the rules were applied to it.
const char* const kRules = "add:\n{\n\"classname\" \"info_player_start\"\n}\n";

// Two maps with their navigation files, stored and packed, around members no rule touches.
void writeMapsArchive(const std::string& path, const std::string& map) {
    // Both maps have the same bytes, and therefore the same checksum. The members differ in how
    // they are stored and in their comments and times, so that a rewrite which loses such details
    // can be noticed.
    test::writeZip(path,
                   {{"maps/", ""},
                    {"maps/dm.bsp", map, true, 1234567890, "first"},
                    {"maps/dm.aas", navigationFor(checksumOf(map)), false},
                    {"maps/other.bsp", map, false},
                    {"maps/other.aas", navigationFor(checksumOf(map)), true},
                    {"scripts/dm.shader", "textures/x\n{\n}\n", true, 315532800}},
                   "archive comment");
}

}  // namespace

// Naming the archive alone stands for the maps in it. Both are changed in one run, and the archive
// is replaced as a whole.
TEST_F(ArchiveCommandsTest, ApplyInPlaceOnABareArchiveRewritesEveryMapAndItsNavigationOnce) {
    writeFile("rules.txt", kRules);
    writeMapsArchive("maps.pk3", readFile("dm.bsp"));
    const test::StoredArchive before = test::readStored("maps.pk3");

    const test::CommandRun applied = run({"apply", "rules.txt", "maps.pk3", "--in-place"});
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_NE(applied.out.find("Replaced the archive [maps.pk3].\n"), std::string::npos)
        << applied.out;
    // The inputs are counted by map: the two navigation files are rewritten along with them but do
    // not add to the number.
    EXPECT_NE(applied.out.find("apply: 2 inputs: 2 done."), std::string::npos);

    const test::StoredArchive after = test::readStored("maps.pk3");
    ASSERT_EQ(after.members.size(), before.members.size());
    for (std::size_t i = 0; i < before.members.size(); ++i) {
        SCOPED_TRACE(before.members[i].name);
        // True for the two maps and their navigation files. The entry "maps/" has the same prefix
        // but is a folder, so it has to stay equal like the shader.
        const bool changed =
            before.members[i].name.rfind("maps/", 0) == 0 && before.members[i].name != "maps/";
        EXPECT_EQ(after.members[i].name, before.members[i].name);
        EXPECT_EQ(after.members[i].method, before.members[i].method);
        EXPECT_EQ(after.members[i].comment, before.members[i].comment);
        // Works in both directions: a member that should change must differ, and one that should
        // not must be equal in full. Name, method and comment are checked separately above because
        // they have to survive even in a changed member.
        EXPECT_EQ(after.members[i] == before.members[i], !changed);
    }
    EXPECT_EQ(after.comment, "archive comment");
    for (const char* name : {"dm", "other"}) {
        SCOPED_TRACE(name);
        const std::string map =
            test::unpackedMember("maps.pk3", std::string("maps/") + name + ".bsp");
        EXPECT_NE(map.find("info_player_start"), std::string::npos);
        EXPECT_EQ(navigationChecksum(
                      test::unpackedMember("maps.pk3", std::string("maps/") + name + ".aas")),
                  checksumOf(map));
    }
    EXPECT_EQ(test::listFolder("."),
              (std::vector<std::string>{"dm.aas", "dm.bsp", "e.txt", "maps.pk3", "rules.txt"}));
}

TEST_F(ArchiveCommandsTest, ApplyIntoAFolderWritesTheNewArchiveThereAndNoAasLeavesNavigationAlone) {
    writeFile("rules.txt", kRules);
    writeMapsArchive("maps.pk3", readFile("dm.bsp"));
    const std::string original = readFile("maps.pk3");
    ::mkdir("out", 0755);
    // One map of the archive is named, yet the new archive in the folder is complete: the other
    // members are carried over, and the archive keeps its file name. The input archive is not
    // written to.
    const test::CommandRun applied =
        run({"apply", "rules.txt", "maps.pk3:maps/dm.bsp", "--out-dir", "out", "--no-aas"});
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(readFile("maps.pk3"), original);
    EXPECT_NE(test::unpackedMember("out/maps.pk3", "maps/dm.bsp").find("info_player_start"),
              std::string::npos);
    // The map beside it has changed, so with --no-aas the navigation file keeps the checksum of
    // the old map.
    EXPECT_EQ(test::unpackedMember("out/maps.pk3", "maps/dm.aas"),
              test::unpackedMember("maps.pk3", "maps/dm.aas"));
    EXPECT_EQ(test::unpackedMember("out/maps.pk3", "maps/other.bsp"),
              test::unpackedMember("maps.pk3", "maps/other.bsp"));
}

TEST_F(ArchiveCommandsTest, ApplyInPlaceOnAMapFileRewritesTheNavigationFileBesideIt) {
    writeFile("rules.txt", kRules);
    const test::CommandRun applied = run({"apply", "rules.txt", "dm.bsp", "--in-place"});
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_NE(applied.out.find("Wrote the bots' navigation file [dm.aas] for the new map."),
              std::string::npos);
    // The map was replaced under its own name, so both files are read again here; the checksum has
    // to fit the map as it is now.
    EXPECT_EQ(navigationChecksum(readFile("dm.aas")), checksumOf(readFile("dm.bsp")));
}

TEST_F(ArchiveCommandsTest, MapsInsideArchivesAreReadByTheCommandsThatReadMaps) {
    writeMapsArchive("maps.pk3", readFile("dm.bsp"));
    writeFile("rules.txt", kRules);
    // The archived map was made from the bytes of dm.bsp, so there is no difference to report and
    // the status is 0.
    EXPECT_EQ(run({"diff", "dm.bsp", "maps.pk3:maps/other.bsp"}).status, 0);
    const test::CommandRun dry = run({"apply", "--dry-run", "rules.txt", "maps.pk3"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("maps.pk3:maps/other.bsp"), std::string::npos);
    // The archive exists but the member does not, and the message has to name both, so that it
    // differs from the one for a missing archive.
    const test::CommandRun missing = run({"diff", "dm.bsp", "maps.pk3:maps/none.bsp"});
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.err.find("The archive [maps.pk3] holds no member [maps/none.bsp]."),
              std::string::npos)
        << missing.err;
}

TEST_F(ArchiveCommandsTest, ExportAndCheckReadAMapInsideAnArchiveAndABareArchiveIsEveryMap) {
    writeMapsArchive("maps.pk3", readFile("dm.bsp"));
    const test::CommandRun exported = run({"export", "maps.pk3:maps/dm.bsp", "-o", "out.txt"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    // The size is that of the lump with its zero byte, 30, not that of the text file, which is
    // written with CR LF line ends.
    EXPECT_NE(exported.out.find("Exported entities to [out.txt], size 30."), std::string::npos);
    EXPECT_EQ(readFile("out.txt"),
              test::withCrLf(std::string("{\n\"classname\" \"worldspawn\"\n}\n\0", 30)));

    const test::CommandRun checked = run({"check", "maps.pk3"});
    EXPECT_EQ(checked.status, 0) << checked.err;
    // The summary of a check goes to the error output even when it succeeds. It counts the two
    // maps, not the archive, as files.
    EXPECT_NE(checked.err.find("in 2 files."), std::string::npos) << checked.err;
}

TEST_F(ArchiveCommandsTest, RebuildOfAMapInsideAnArchiveAddsTheNewMapAndItsNavigationToIt) {
    writeMapsArchive("maps.pk3", readFile("dm.bsp"));
    const test::StoredArchive before = test::readStored("maps.pk3");
    const test::CommandRun rebuilt = run({"rebuild", "maps.pk3:maps/dm.bsp", "e.txt"});
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
    EXPECT_NE(rebuilt.out.find("Replaced the archive [maps.pk3]."), std::string::npos)
        << rebuilt.out;

    const test::StoredArchive after = test::readStored("maps.pk3");
    // The new map and its navigation file are added at the end, so the old members keep their
    // places and the loop can compare them by index. With 6 members before, the new ones are at 6
    // and 7.
    ASSERT_EQ(after.members.size(), before.members.size() + 2);
    for (std::size_t i = 0; i < before.members.size(); ++i) {
        EXPECT_EQ(after.members[i], before.members[i]) << before.members[i].name;
    }
    EXPECT_EQ(after.members[before.members.size()].name, "maps/dm2.bsp");
    EXPECT_EQ(after.members[before.members.size() + 1].name, "maps/dm2.aas");
    const std::string map = test::unpackedMember("maps.pk3", "maps/dm2.bsp");
    EXPECT_NE(map.find("\"message\" \"new\""), std::string::npos);
    EXPECT_EQ(navigationChecksum(test::unpackedMember("maps.pk3", "maps/dm2.aas")),
              checksumOf(map));
}

TEST_F(ArchiveCommandsTest, RebuildOfAMapInsideAnArchiveToAFileTakesItsNavigationAlong) {
    writeMapsArchive("maps.pk3", readFile("dm.bsp"));
    const std::string archive = readFile("maps.pk3");
    // The new map is an ordinary file here, so its navigation file is taken from the archive and
    // written beside it as o.aas, and the archive itself stays as it was.
    const test::CommandRun rebuilt = run({"rebuild", "maps.pk3:maps/other.bsp", "e.txt", "o.bsp"});
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
    EXPECT_EQ(navigationChecksum(readFile("o.aas")), checksumOf(readFile("o.bsp")));
    EXPECT_EQ(readFile("maps.pk3"), archive);
}

TEST_F(ArchiveCommandsTest,
       AnArchiveChangedByAnotherProgramMeanwhileKeepsTheirChangeAndItsMapsFail) {
    writeFile("rules.txt", kRules);
    writeMapsArchive("maps.pk3", readFile("dm.bsp"));
    // Plays the other program: the hook overwrites the archive during the run, after the command
    // has read it and before it puts its own version in place.
    fileio::replacementTestHooks().afterFlush = [] { writeFile("maps.pk3", "theirs"); };
    const test::CommandRun applied = run({"apply", "rules.txt", "maps.pk3", "--in-place"});
    // The hooks are shared by the whole process. If this one stayed set, a later test that
    // replaces a file would have its archive overwritten as well.
    fileio::replacementTestHooks().afterFlush = nullptr;
    EXPECT_NE(applied.status, 0);
    EXPECT_NE(applied.err.find("The archive [maps.pk3] was changed by another program meanwhile"),
              std::string::npos)
        << applied.err;
    // Both maps were to be saved by one replacement of the archive, so when that is refused both
    // count as failed, even though their own rebuilding went well.
    EXPECT_NE(applied.out.find("2 failed (maps.pk3:maps/dm.bsp, maps.pk3:maps/other.bsp)"),
              std::string::npos)
        << applied.out;
    EXPECT_EQ(readFile("maps.pk3"), "theirs");
}

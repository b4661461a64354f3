#include <gtest/gtest.h>

#include "bsp/map_checksum.h"
#include "bsp/navigation_file.h"
#include "tests/archive/zip_fixture.h"
#include "tests/cli/command_run.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::fileExists;
using test::readFile;
using test::writeFile;

namespace {

std::int32_t checksumOf(const std::string& bytes) {
    bsp::MapChecksum checksum;
    checksum.update(bytes.data(), bytes.size());
    return checksum.value();
}

// A navigation file of version 5 made for a map with this checksum, then some data.
std::string navigationFor(std::int32_t checksum) {
    bsp::NavigationHead head{'E', 'A', 'A', 'S', 5, 0, 0, 0, 0, 0, 0, 0};
    head = bsp::withMapChecksum(head, checksum);
    return std::string(head.begin(), head.end()) + std::string(500, '\x17');
}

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
        test::TestBspWriter(59, 33)
            .lump(0, "data")
            .lump(29, std::string("{\n\"classname\" \"worldspawn\"\n}\n\0", 30))
            .lump(30, "more")
            .writeTo("dm.bsp");
        writeFile("dm.aas", navigationFor(checksumOf(readFile("dm.bsp"))));
        writeFile("e.txt", "{\r\n\"classname\" \"worldspawn\"\r\n\"message\" \"new\"\r\n}\r\n");
    }
};

}  // namespace

TEST_F(ArchiveCommandsTest, RebuildWritesTheNavigationFileBesideTheNewMapWithItsChecksum) {
    const std::string oldNavigation = readFile("dm.aas");
    const test::CommandRun rebuilt = run({"rebuild", "dm.bsp", "e.txt"});
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
    EXPECT_NE(rebuilt.out.find("Finished writing new BSP file.\n"
                               "Wrote the bots' navigation file [dm2.aas] for the new map.\n"),
              std::string::npos);
    const std::string navigation = readFile("dm2.aas");
    EXPECT_EQ(navigationChecksum(navigation), checksumOf(readFile("dm2.bsp")));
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
    EXPECT_EQ(rebuilt.status, 1);
    EXPECT_TRUE(fileExists("new.map"));
    EXPECT_EQ(rebuilt.err,
              "vantor-bsp: The new map [new.map] has no name ending in .bsp, so the "
              "bots' navigation file [dm.aas] was not written beside it.\n");
}

TEST_F(ArchiveCommandsTest, ListShowsEveryMapOfAnArchiveWithItsVariantAndNavigationFile) {
    test::writeZip("maps.pk3", {{"maps/", ""},
                                {"maps/dm.bsp", readFile("dm.bsp")},
                                {"maps/dm.aas", readFile("dm.aas"), false},
                                {"maps/other.BSP", test::headerBytes(46), false},
                                {"scripts/dm.shader", "x"}});
    const test::CommandRun listed = run({"list", "maps.pk3"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out,
              "maps.pk3:maps/dm.bsp\tThis is a Vantor Retail 1.1 BSP file.\tmaps/dm.aas\n"
              "maps.pk3:maps/other.BSP\t" +
                  run({"probe", "maps.pk3:maps/other.BSP"}).out);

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
    EXPECT_EQ(test::listFolder("."),
              (std::vector<std::string>{"bad.pk3", "dm.aas", "dm.bsp", "e.txt", "evil.pk3"}));
}

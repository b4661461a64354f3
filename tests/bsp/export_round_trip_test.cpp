// An unedited export is the map's own entity text: it verifies, and a rebuild from it gives the
// original map back byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "bsp/entity_lump_source.h"
#include "bsp/export_entities.h"
#include "bsp/rebuild.h"
#include "entities/verify_entity_file.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using namespace std::string_literals;
using test::readFile;
using test::TestBspWriter;

namespace {

// An entity lump as map compilers write it: text ending in one line feed, then a zero byte.
const std::string kRealLump =
    "{\n\"classname\" \"worldspawn\"\n\"message\" \"Gate\\r\\nKeep\"\n\"wad\" \"base.wad\"\n}\n"
    "{\n\"classname\" \"info_player_start\"\n\"origin\" \"-64 128 24\"\n\"angle\" \"90\"\n}\n"
    "{\n\"classname\" \"func_door\"\n\"targetname\" \"gate\"\n\"model\" \"*1\"\n}\n\0"s;

// Gives each test a fresh dm.bsp with the entity lump placed between other lumps, so a rebuild
// that moved or lost a neighbour would show up in the byte comparison.
class ExportRoundTripTest : public test::ProcessStateTest {
protected:
    void SetUp() override {
        ProcessStateTest::SetUp();
        TestBspWriter(59, 33)
            .lump(0, "planes")
            .lump(29, kRealLump)
            .lump(30, "textures")
            .lump(32, "tail")
            .writeTo("dm.bsp");
    }
    StatusLog m_status;
};

}  // namespace

TEST_F(ExportRoundTripTest, AnUneditedExportVerifiesAndRebuildsTheSameMap) {
    ASSERT_TRUE(
        bsp::ExportEntityLump("dm.bsp", "entities.txt", test::vantorLayout(), m_status).written);
    // The export keeps the lump's closing zero byte, and the line count below depends on it.
    ASSERT_EQ(readFile("entities.txt").back(), '\0');

    const entities::VerifyResult check = entities::VerifyEntityFile("entities.txt");
    EXPECT_FALSE(check.hasError) << check.errorMessage;
    EXPECT_EQ(check.entityCount, 3);
    // Each of the three entities takes 5 lines, which makes 15, and the zero byte after the last
    // line feed is the 16th. The \r\n in the message value is written as backslashes and letters,
    // so it starts no line.
    EXPECT_EQ(check.lineCount, 16);  // the zero byte's line is counted like every other

    ASSERT_TRUE(bsp::RebuildBspWithEntities(
                    {"entities.txt", "dm.bsp", "dm2.bsp", test::vantorLayout()}, m_status)
                    .finished)
        << m_status.last();
    // The export put a carriage return before each of the 15 line feeds, so equal bytes mean that
    // the rebuild took all 15 out again.
    EXPECT_EQ(readFile("dm2.bsp"), readFile("dm.bsp"));
}

TEST_F(ExportRoundTripTest, TheMapsTextCheckedInMemoryIsTheExportsText) {
    // Besides the normal lump: one that already holds a CR LF, one of 3,145,728 line feeds that
    // doubles in size on export, and one with a 5000-byte line and no final line feed.
    const std::string lumps[] = {kRealLump, "{\n\r\n}\n"s, std::string(3 << 20, '\n'),
                                 "{\n" + std::string(5000, 'x') + "\n}"};
    for (const std::string& lump : lumps) {
        SCOPED_TRACE(lump.size());
        TestBspWriter(59, 33).lump(29, lump).writeTo("any.bsp");
        ASSERT_TRUE(bsp::ExportEntityLump("any.bsp", "entities.txt", test::vantorLayout(), m_status)
                        .written);

        bsp::EntityLumpSource source;
        ASSERT_FALSE(source.open("any.bsp", test::vantorLayout()).has_value());
        // Odd step sizes split CR LF pairs between reads.
        std::string made;
        char step[7];
        // With nothing but line feeds in the lump the made text is CR LF over and over, so the
        // first read of 7 bytes ends on a CR and its LF must come first in the next. The loop also
        // ends on a negative result, hence the check of exhausted() after it.
        for (std::int64_t got; (got = source.read(step, sizeof step)) > 0;) {
            made.append(step, static_cast<std::size_t>(got));
        }
        EXPECT_TRUE(source.exhausted());
        EXPECT_EQ(made, readFile("entities.txt"));

        // The first source has been read to its end, so the check needs one opened anew.
        bsp::EntityLumpSource again;
        ASSERT_FALSE(again.open("any.bsp", test::vantorLayout()).has_value());
        const entities::VerifyResult inMemory = entities::VerifyEntityText(again);
        const entities::VerifyResult onDisk = entities::VerifyEntityFile("entities.txt");
        EXPECT_EQ(inMemory.lineCount, onDisk.lineCount);
        EXPECT_EQ(inMemory.entityCount, onDisk.entityCount);
        // Message and line must agree for lumps with faults as well, so that an error found in
        // memory points to the same line of the exported file.
        EXPECT_EQ(inMemory.errorMessage, onDisk.errorMessage);
        EXPECT_EQ(inMemory.errorLine, onDisk.errorLine);
    }
}

TEST_F(ExportRoundTripTest, TextHeldInMemoryRebuildsAsTheSameTextInAFileDoes) {
    ASSERT_TRUE(
        bsp::ExportEntityLump("dm.bsp", "entities.txt", test::vantorLayout(), m_status).written);
    std::string edited = readFile("entities.txt");
    // The text now ends in a line feed with no zero byte after it, and both ways of passing it
    // must deal with that alike.
    edited.back() = '{';  // the lump's zero byte goes, a new entity follows
    edited += "\r\n\"classname\" \"added\"\r\n}\r\n";
    test::writeFile("edited.txt", edited);
    ASSERT_TRUE(bsp::RebuildBspWithEntities(
                    {"edited.txt", "dm.bsp", "fromfile.bsp", test::vantorLayout()}, m_status)
                    .finished);
    // No file called "(memory)" is written here: the text comes from the second argument, and that
    // name only fills the place of a path.
    ASSERT_TRUE(
        bsp::RebuildBspWithEntityText(
            {"(memory)", "dm.bsp", "frommemory.bsp", test::vantorLayout()}, edited, m_status)
            .finished)
        << m_status.last();
    EXPECT_EQ(readFile("frommemory.bsp"), readFile("fromfile.bsp"));
}

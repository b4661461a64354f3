/*
 * Tests the export of a map's entity lump to a text file: the bytes written, the status messages,
 * and what happens to an existing entity file. The fixture builds a map, runs the export with a
 * given directory size and entity lump number, and keeps the messages for comparison. Two outcomes
 * are kept apart throughout: a map that is merely cut short still exports what it holds, while a
 * missing map, a lump that starts outside the file or a bad target ends with nothing written.
 */
#include "bsp/export_entities.h"

#include <gtest/gtest.h>

#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::readFile;
using test::TestBspWriter;
using test::writeFile;

namespace {

class ExportTest : public test::ProcessStateTest {
protected:
    // A version-59 map whose entity lump (entry 29) holds lump.
    std::string mapWith(const std::string& lump) {
        const std::string path = m_dir.file("map.bsp");
        TestBspWriter(59, 33).lump(0, "plane").lump(29, lump).lump(31, "tail").writeTo(path);
        return path;
    }
    // The defaults fit the maps from mapWith: 33 directory entries with the entities in lump 29.
    // Tests that build a version-46 map pass 17 and 0 instead.
    bsp::ExportOutcome exportFrom(const std::string& map, std::int32_t n = 33,
                                  std::int32_t e = 29) {
        // Starting from an empty list lets a test compare all messages of one export, even after
        // an earlier one.
        m_status.texts.clear();
        return bsp::ExportEntityLump(map, "entities.txt", test::vantorLayout(n, e), m_status);
    }
    StatusLog m_status;
};

}  // namespace

TEST_F(ExportTest, WritesTheLumpWithCarriageReturnsAndReportsItsLength) {
    const auto outcome = exportFrom(mapWith("{\n}\n"));
    EXPECT_TRUE(outcome.written);
    EXPECT_TRUE(outcome.shouldOpen());
    // The file has 6 bytes, yet both messages say 4: the size reported is that of the lump, before
    // carriage returns are added.
    EXPECT_EQ(readFile("entities.txt"), "{\r\n}\r\n");
    EXPECT_EQ(m_status.texts,
              (std::vector<std::string>{"Entities present in this BSP file, size 4.",
                                        "Exported entities to [entities.txt], size 4."}));
}

TEST_F(ExportTest, ChangesNoByteButLineFeeds) {
    struct Case {
        const char* name;
        std::string lump;
        std::string file;
    };
    // A line feed gets its carriage return even when one already stands before it, so CR LF
    // becomes CR CR LF. Skipping it there would lose the difference between the two kinds of line
    // end, and a rebuild could not restore the lump.
    const std::vector<Case> cases = {
        {"CR LF in the lump", "a\r\nb", "a\r\r\nb"},
        {"zero byte at the end", std::string("}\n\0", 3), std::string("}\r\n\0", 4)},
        {"bytes above 127", "\xe9\xff\n", "\xe9\xff\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exportFrom(mapWith(c.lump));
        EXPECT_EQ(readFile("entities.txt"), c.file);
    }
}

TEST_F(ExportTest, BeforeAnyProbeReadsNoDirectoryAndExportsNothing) {
    writeFile("entities.txt", "older text");
    // With no directory entries to read, the export still counts as written and empties the old
    // file. Only shouldOpen() tells that there is nothing to look at.
    const auto outcome = exportFrom(mapWith("{\n}\n"), 0, 0);
    EXPECT_TRUE(outcome.written);
    EXPECT_FALSE(outcome.shouldOpen());
    EXPECT_EQ(readFile("entities.txt"), "");
    EXPECT_EQ(m_status.texts,
              (std::vector<std::string>{"No entities in this BSP file.",
                                        "Exported entities to [entities.txt], size 0."}));
}

// The first export writes 15 bytes and the second 6, so anything left over from the longer text
// would show at the end.
TEST_F(ExportTest, ASecondExportReplacesTheFirst) {
    exportFrom(mapWith("{\n\"a\" \"b\"\n}\n"));
    exportFrom(mapWith("{\n}\n"));
    EXPECT_EQ(readFile("entities.txt"), "{\r\n}\r\n");
}

TEST_F(ExportTest, AMissingMapLeavesTheEntityFileUntouched) {
    writeFile("entities.txt", "keep");
    const auto outcome = exportFrom(m_dir.file("gone.bsp"));
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(m_status.texts,
              std::vector<std::string>{"Could not open BSP file for reading. [" +
                                       m_dir.file("gone.bsp") + ": No such file or directory]"});
    EXPECT_EQ(readFile("entities.txt"), "keep");
}

TEST_F(ExportTest, ADirectoryEntryBeyondAShortFileReadsAsNoEntities) {
    // The file is 8 + 16 = 24 bytes long, while entry 29 would start at 8 + 29 * 8 = 240. The
    // filler bytes must not be taken for an entry.
    writeFile(m_dir.file("short.bsp"), test::headerBytes(59) + std::string(16, '\x01'));
    exportFrom(m_dir.file("short.bsp"));
    EXPECT_EQ(m_status.texts.front(), "No entities in this BSP file.");
    EXPECT_EQ(readFile("entities.txt"), "");
}

TEST_F(ExportTest, ALumpReachingPastTheEndIsFilledWithZerosAndSaidToBeCutShort) {
    const std::string map = m_dir.file("cut.bsp");
    // The lump claims 16 bytes of which the file holds the first 4.
    TestBspWriter writer(46, 17);
    // A directory of 17 entries ends at 8 + 17 * 8 = 144, where lump 0 starts. The call to entry()
    // replaces the length that lump() recorded, and cutting at 148 leaves 4 bytes of the lump.
    writer.lump(0, "{\n}\n").entry(0, 16, 144);
    writeFile(map, writer.bytes().substr(0, 148));
    const auto outcome = exportFrom(map, 17, 0);
    EXPECT_TRUE(outcome.written);
    // The 4 bytes held become 6 with their carriage returns, and 16 - 4 = 12 zero bytes fill the
    // rest of the claimed length.
    EXPECT_EQ(readFile("entities.txt"), std::string("{\r\n}\r\n") + std::string(12, '\0'));
    EXPECT_EQ(m_status.texts,
              (std::vector<std::string>{
                  "Entities present in this BSP file, size 16.",
                  "Exported entities to [entities.txt], size 16. The BSP file [" + map +
                      "] is cut short: it holds 4 of the 16 bytes of lump 0, its entity lump."}));
    ASSERT_TRUE(outcome.cutShort);
    EXPECT_EQ(outcome.cutShort->held, 4);
}

TEST_F(ExportTest, AMapCutInsideItsDirectoryIsSaidToBeCutShort) {
    // The header has 8 bytes, so two more make 10, while a full directory of 33 entries would end
    // at 272.
    writeFile("short.bsp", test::headerBytes(59) + "ab");
    const auto outcome = exportFrom("short.bsp");
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(m_status.texts.back(),
              "Exported entities to [entities.txt], size 0. The BSP file [short.bsp] is cut short: "
              "it holds 10 of the 272 bytes of its header and lump directory.");
    // A whole map says nothing of the kind.
    EXPECT_FALSE(exportFrom(mapWith("{\n}\n")).cutShort);
}

TEST_F(ExportTest, ALumpThatStartsOutsideTheFileIsRefusedWithoutWriting) {
    struct Case {
        const char* name;
        std::int32_t length;
        std::int32_t offset;
    };
    // A lump that starts inside the file and ends past it belongs to a map cut short instead.
    const std::vector<Case> cases = {
        {"offset past the end", 4, 1 << 20},
        {"negative offset", 4, -8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("entities.txt", "keep");
        TestBspWriter(46, 17).lump(0, "{\n}\n").entry(0, c.length, c.offset).writeTo("bad.bsp");
        const auto outcome = exportFrom("bad.bsp", 17, 0);
        EXPECT_FALSE(outcome.written);
        // The refusal is the only message, so nothing about entities or an export may be reported
        // before it.
        ASSERT_EQ(m_status.texts.size(), 1u);
        EXPECT_NE(m_status.texts[0].find("lies outside the BSP file [bad.bsp]"), std::string::npos)
            << m_status.texts[0];
        EXPECT_EQ(readFile("entities.txt"), "keep");
    }
}

TEST_F(ExportTest, RefusesToWriteOverTheMapItself) {
    const std::string map = mapWith("{\n}\n");
    const std::string bytes = readFile(map);
    m_status.texts.clear();
    // The "/./" makes the two paths differ as text though they name one file, so comparing the
    // strings would not be enough. Opening the target for writing would already have emptied the
    // map.
    const auto outcome =
        bsp::ExportEntityLump(map, m_dir.path() + "/./map.bsp", test::vantorLayout(), m_status);
    EXPECT_FALSE(outcome.written);
    EXPECT_NE(m_status.last().find("is the BSP file"), std::string::npos) << m_status.last();
    EXPECT_EQ(readFile(map), bytes);
}

TEST_F(ExportTest, AnEntityFileThatCannotBeWrittenIsReportedByName) {
    const std::string map = mapWith("{\n}\n");
    m_status.texts.clear();
    // The folder "no/such" does not exist, so the map can be read but the target cannot be
    // created.
    const auto outcome = bsp::ExportEntityLump(map, m_dir.file("no/such/folder.txt"),
                                               test::vantorLayout(), m_status);
    EXPECT_FALSE(outcome.written);
    const std::string path = m_dir.file("no/such/folder.txt");
    EXPECT_EQ(m_status.texts.back(), "Could not open entity file [" + path + "] for writing. [" +
                                         path + ": No such file or directory]");
}

TEST_F(ExportTest, ALumpLongerThanTheWholeFileIsCutShortAndWritesNoMoreThanTheFileHas) {
    TestBspWriter(46, 17).lump(0, "{\n}\n").entry(0, 0x7fffffff, 144).writeTo("bad.bsp");
    const std::string map = readFile("bad.bsp");
    const auto outcome = exportFrom("bad.bsp", 17, 0);
    ASSERT_TRUE(outcome.written) << m_status.last();
    ASSERT_TRUE(outcome.cutShort.has_value());
    // Lump 0 starts at 144 and holds 4 bytes, so the map has 148. The zero filling stops once lump
    // bytes and zeros together reach that size, here 4 + 144, and not at the claimed 2147483647.
    // The 16-byte lump above stays below its map's size and is filled completely.
    EXPECT_EQ(readFile("entities.txt"),
              std::string("{\r\n}\r\n") + std::string(map.size() - 4, '\0'));
    EXPECT_NE(m_status.last().find("is cut short: it holds 4 of the 2147483647 bytes of lump 0"),
              std::string::npos)
        << m_status.last();
}

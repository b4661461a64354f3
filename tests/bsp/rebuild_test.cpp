/*
 * Checks what a successful rebuild writes: the new entity text in its normal form, the moved
 * offsets in the directory and the other lumps with their content unchanged. The fixture writes
 * the given text to a file, rebuilds map.bsp into map2.bsp and lets a test cut a lump out of the
 * result. A test therefore has to write map.bsp first, then call the helper, and only then look at
 * the new file. The expected numbers follow from one rule: a lump takes its length rounded up to a
 * multiple of 4, and later lumps move by the difference between the new and old rounded lengths.
 */
#include "bsp/rebuild.h"

#include <gtest/gtest.h>

#include "bsp/export_entities.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::entryOf;
using test::fileExists;
using test::readFile;
using test::TestBspWriter;
using test::writeFile;

namespace {

class RebuildTest : public test::ProcessStateTest {
protected:
    // The last two arguments go to the layout and have to suit the map: 33 and 29 fit the
    // version-59 maps here, while a test with 17 lumps and its entities in lump 0 passes 17 and 0.
    // The status texts are cleared, so they belong to this run alone.
    bsp::RebuildOutcome rebuild(const std::string& entityText, std::int32_t n = 33,
                                std::int32_t e = 29) {
        writeFile("new_entities_input.txt", entityText);
        bsp::RebuildRequest request;
        request.entitiesPath = "new_entities_input.txt";
        request.bspPath = "map.bsp";
        request.newBspPath = "map2.bsp";
        request.layout = test::vantorLayout(n, e);
        m_status.texts.clear();
        return bsp::RebuildBspWithEntities(request, m_status);
    }
    // A version-59 map with data in lumps before and after the entity lump.
    TestBspWriter vantorMap(const std::string& entities) {
        return TestBspWriter(59, 33)
            .lump(0, "first lump")
            .lump(28, "before!")
            .lump(29, entities)
            .lump(30, "after the entities")
            .lump(32, "last");
    }
    // Finds the lump through the new file's own directory, so a wrong offset or length there shows
    // up as wrong content. It returns the bare length without padding, and substr throws if the
    // offset lies past the end of the file.
    std::string newLump(int index = 29) {
        const std::string bytes = readFile("map2.bsp");
        const auto entry = entryOf(bytes, index);
        return bytes.substr(static_cast<std::size_t>(entry.offset),
                            static_cast<std::size_t>(entry.length));
    }
    StatusLog m_status;
};

}  // namespace

TEST_F(RebuildTest, ReplacesTheEntityLumpAndMovesTheLumpsAfterIt) {
    // The lump takes 8 bytes with padding and its successor 16, so lumps 30 to 32 are expected 8
    // bytes further on. That includes lump 31, which is empty.
    const TestBspWriter original = vantorMap(std::string("{\n}\n\0", 5));  // old length 5
    original.writeTo("map.bsp");
    const auto outcome = rebuild("{\r\n\"a\" \"b\"\r\n}\r\n");  // N = 13, S = 16 - 8
    ASSERT_TRUE(outcome.finished) << m_status.last();
    EXPECT_EQ(m_status.texts, (std::vector<std::string>{"Loaded new entities, size 13.",
                                                        "Finished writing new BSP file."}));
    const std::string bytes = readFile("map2.bsp");
    const auto before = original.directory();
    // The entity lump changes its length but keeps its offset, since nothing before it moves.
    // Lumps after it do the reverse.
    for (int i = 0; i < 33; ++i) {
        SCOPED_TRACE(i);
        const auto entry = entryOf(bytes, i);
        EXPECT_EQ(entry.length, i == 29 ? 13 : before[static_cast<std::size_t>(i)].length);
        EXPECT_EQ(entry.offset, before[static_cast<std::size_t>(i)].offset + (i > 29 ? 8 : 0));
    }
    EXPECT_EQ(newLump(), std::string("{\n\"a\" \"b\"\n}\n\0", 13));
    EXPECT_EQ(newLump(28), "before!");
    EXPECT_EQ(newLump(30), "after the entities");
    EXPECT_EQ(newLump(32), "last");
    EXPECT_EQ(bytes.size(), original.bytes().size() + 8);
    EXPECT_FALSE(fileExists("debug.txt"));
}

TEST_F(RebuildTest, NormalisesTheEntityText) {
    struct Case {
        const char* name;
        std::string file;
        std::string lump;  // text, its zero byte and the padding to 4
    };
    // A carriage return goes only if a line feed follows it directly, and just one of them. The
    // text stops at a zero byte, empty lines at its end are dropped, and it then gets one line
    // feed and a zero byte. The 8 bytes of the first case thus become 5, padded to 8, and an empty
    // file still gives a lump of 2.
    const std::vector<Case> cases = {
        {"CR LF and a blank line at the end", "{\r\n}\r\n\r\n", std::string("{\n}\n\0\0\0\0", 8)},
        {"LF line ends give the same lump", "{\n}\n", std::string("{\n}\n\0\0\0\0", 8)},
        {"a final CR stays", "}\r", std::string("}\r\n\0", 4)},
        {"only empty lines go at the end", "}\n \n\n", std::string("}\n \n\0\0\0\0", 8)},
        {"an empty file", "", std::string("\n\0\0\0", 4)},
        {"a zero byte ends the text", std::string("{\n}\n\0rest", 9),
         std::string("{\n}\n\0\0\0\0", 8)},
        {"CR CR LF gives CR LF", "a\r\r\n", std::string("a\r\n\0", 4)},
    };
    vantorMap(std::string("{\n}\n\0", 5)).writeTo("map.bsp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rebuild(c.file).finished) << m_status.last();
        const std::string bytes = readFile("map2.bsp");
        const auto entry = entryOf(bytes, 29);
        // The comparison takes the padded size from the case, not the length in the directory, so
        // it also checks that the padding is zero.
        EXPECT_EQ(bytes.substr(static_cast<std::size_t>(entry.offset), c.lump.size()), c.lump);
        EXPECT_EQ(m_status.texts.front(),
                  "Loaded new entities, size " + std::to_string(entry.length) + ".");
    }
}

TEST_F(RebuildTest, AnUneditedExportGivesBackTheOriginalFile) {
    // The length of 30 counts the closing zero byte. The exported text has CR LF line ends, and
    // the rebuild has to take those out and put the zero byte back to arrive at the same 30 bytes.
    const std::string lump = std::string("{\n\"classname\" \"worldspawn\"\n}\n\0", 30);
    vantorMap(lump).writeTo("map.bsp");
    StatusLog exportStatus;
    ASSERT_TRUE(bsp::ExportEntityLump("map.bsp", "entities.txt", test::vantorLayout(), exportStatus)
                    .written);
    bsp::RebuildRequest request{"entities.txt", "map.bsp", "map2.bsp", test::vantorLayout()};
    ASSERT_TRUE(bsp::RebuildBspWithEntities(request, m_status).finished) << m_status.last();
    EXPECT_EQ(readFile("map2.bsp"), readFile("map.bsp"));
}

TEST_F(RebuildTest, ShrinkingTheLumpMovesLaterLumpsBack) {
    // The old lump has 44 bytes and needs no padding. The new text has 29 bytes, 30 with its zero
    // byte, and takes 32, so lump 31 moves by 32 - 44 = -12.
    TestBspWriter(59, 33).lump(29, std::string(43, 'x') + '\n').lump(31, "z").writeTo("map.bsp");
    const auto before = entryOf(readFile("map.bsp"), 31);
    ASSERT_TRUE(rebuild(std::string(28, 'y') + "\n").finished) << m_status.last();  // N = 30
    EXPECT_EQ(entryOf(readFile("map2.bsp"), 31).offset, before.offset - 12);
    EXPECT_EQ(newLump(31), "z");
}

TEST_F(RebuildTest, WithTheEntityLumpFirstTheNewTextStartsAfterTheDirectory) {
    TestBspWriter(46, 17).lump(0, "old\n").lump(1, "next").writeTo("map.bsp");
    ASSERT_TRUE(rebuild("{\n}\n", 17, 0).finished) << m_status.last();
    const std::string bytes = readFile("map2.bsp");
    // The directory ends at 8 + 17 * 8 = 144. With no lump before the entities, the new text has
    // to start exactly there.
    EXPECT_EQ(entryOf(bytes, 0).offset, 144);
    EXPECT_EQ(bytes.substr(144, 8), std::string("{\n}\n\0\0\0\0", 8));
    EXPECT_EQ(newLump(1), "next");
}

TEST_F(RebuildTest, BeforeAnyProbeWritesTheHeaderAndTheEntityLumpOnly) {
    writeFile("map.bsp", test::headerBytes(7));
    // A layout of no lumps has no directory either, so the new file is the 8 header bytes followed
    // by the padded text, with no entry to update.
    ASSERT_TRUE(rebuild("{\n}\n", 0, 0).finished) << m_status.last();
    EXPECT_EQ(readFile("map2.bsp"), test::headerBytes(7) + std::string("{\n}\n\0\0\0\0", 8));
}

TEST_F(RebuildTest, WritesThePlannedLayoutAndNeverTouchesAFileOfTheOldLogsName) {
    writeFile("debug.txt", "an older log");
    TestBspWriter(46, 3).lump(0, "ab\n").lump(1, "cdefg").lump(2, "h").writeTo("map.bsp");
    // Entity lump 1: old length 5, N = 4, so S = 4 - 8. Lump 0 is padded to the entity lump's
    // offset; the last lump's padding is not carried over.
    ASSERT_TRUE(rebuild("xy", 3, 1).finished) << m_status.last();
    // The directory ends at 8 + 3 * 8 = 32. Lump 0 has 3 bytes and a zero up to 36, the new entity
    // lump fills 36 to 40, and lump 2 moves from 44 to 40. Its single byte ends the file at 41.
    const std::string bytes = readFile("map2.bsp");
    EXPECT_EQ(bytes.size(), 41u);
    EXPECT_EQ(bytes.substr(32), std::string("ab\n\0xy\n\0h", 9));
    EXPECT_EQ(entryOf(bytes, 0).offset, 32);
    EXPECT_EQ(entryOf(bytes, 1).offset, 36);
    EXPECT_EQ(entryOf(bytes, 1).length, 4);
    EXPECT_EQ(entryOf(bytes, 2).offset, 40);
    EXPECT_EQ(readFile("debug.txt"), "an older log");
}

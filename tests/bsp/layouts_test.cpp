// Maps of every layout of the variant table: which layout the probe finds, and the export and the
// rebuild of maps laid out as the compilers of the id-lineage rows lay them out.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "bsp/bsp_variants.h"
#include "bsp/export_entities.h"
#include "bsp/probe.h"
#include "bsp/rebuild.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::entryOf;
using test::fileExists;
using test::headerBytes;
using test::readFile;
using test::writeFile;

namespace {

using Lumps = std::vector<std::pair<int, std::string>>;

// The row and the index are used unchecked, so pass a version the table holds and a position its
// row has. As the tests use them, row 1 holds RBSP at 0 and FBSP at 1, and row 47 holds 17 entries
// at 0 and 18 at 1.
bsp::BspLayout layoutOfRow(std::int32_t version, int which = 0) {
    return bsp::findVariant(version)->layouts[which].layout;
}

// A map as the id-lineage compilers write one: after the directory a signature that no entry
// describes, then the lumps in the order given (not the directory's), each padded to 4. An
// entry not given is empty and points at the end of the file.
std::string storedMap(const bsp::BspLayout& layout, std::int32_t version, const std::string& ident,
                      const Lumps& inFileOrder, const std::string& signature = "") {
    // Holds what follows the directory, so a place in the file is the directory's end plus the
    // size so far. The signature goes in first and thereby moves the first lump.
    std::string data = signature;
    std::vector<bsp::BspLump> entries(layout.entryCount());
    std::vector<bool> given(layout.entryCount(), false);
    for (const auto& [index, bytes] : inFileOrder) {
        const auto at = static_cast<std::size_t>(index);
        // Taken before the bytes are appended, so the offset is the lump's start, while the length
        // is the unpadded size. With a 64-byte signature behind a version-46 directory that ends
        // at 144, the first lump gets offset 208. The struct takes the length first, whatever
        // order entryToBytes puts into the file.
        entries[at] = {static_cast<std::int32_t>(bytes.size()),
                       static_cast<std::int32_t>(layout.directoryEnd() + data.size())};
        given[at] = true;
        data += bytes;
        // Rounds up to a multiple of 4: 19 bytes become 20, and 40 stay 40. The zeros added are
        // not counted in the entry's length. Lumps come out aligned only if the signature's size
        // is a multiple of 4 as well.
        data.resize((data.size() + 3) / 4 * 4, '\0');
    }
    std::string out = headerBytes(version, ident);
    // Brings the header to exactly headerSize bytes, so that the entries appended next start where
    // the layout places them.
    out.resize(static_cast<std::size_t>(layout.headerSize), '\x5A');  // a checksum word
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The end of the file is known only once the last lump is in, so the empty entries get
        // their offset here and not in the loop above. Their length stays 0.
        if (!given[i]) {
            entries[i].offset = static_cast<std::int32_t>(layout.directoryEnd() + data.size());
        }
        unsigned char raw[8];
        layout.entryToBytes(entries[i], raw);
        out.append(reinterpret_cast<const char*>(raw), 8);
    }
    return out + data;
}

// No entry covers these bytes and some of them are not zero, so a rebuild that copied the lumps
// alone would drop them. The round trip below compares whole files and would show that.
const std::string kSignature = std::string(8, '\0') + "A COMPILER 2.5 on a Wednesday" +
                               std::string(27, '\0');  // 64 bytes in all
// The explicit 30 keeps the closing zero byte, which a string built from the bare literal would
// lose: 29 characters of text and the zero.
const std::string kEntities = std::string("{\n\"classname\" \"worldspawn\"\n}\n\0", 30);

// Laid out as real version-46 maps are: the entity lump near the end, two small lumps after it.
std::string lineageMap(const bsp::BspLayout& layout, std::int32_t version, const char* ident,
                       const std::string& entities = kEntities) {
    // For version 46 the lumps start at 208 (lump 1), 228 (2), 268 (10), 392 (0), 424 (12) and 428
    // (11), and the file ends at 448. Lumps 1, 2 and 10 thus lie before the entity lump although
    // their indexes are higher, so what has to move can be told by offset but not by index.
    return storedMap(layout, version, ident,
                     {{1, "textures/base/floor"},
                      {2, std::string(40, 'p')},
                      {10, std::string(123, 'v')},
                      {0, entities},
                      {12, "fog!"},
                      {11, std::string(18, 'i')}},
                     kSignature);
}

std::string moraineMap(const std::string& entities = kEntities) {
    return lineageMap(layoutOfRow(46), 46, "IBSP", entities);
}

class LayoutsTest : public test::ProcessStateTest {
protected:
    // Rebuilds map.bsp, which the test must have written before, into new.bsp with the given text.
    // The log is emptied first, so that a message of an earlier call cannot pass for one of this
    // call.
    bsp::RebuildOutcome rebuild(const std::string& text, const bsp::BspLayout& layout) {
        writeFile("e.txt", text);
        m_status.texts.clear();
        return bsp::RebuildBspWithEntities({"e.txt", "map.bsp", "new.bsp", layout}, m_status);
    }
    StatusLog m_status;
};

}  // namespace

// Several cases are a bare header with no directory behind it, and the probe must still recognise
// them. An ident foreign to its row gives the values of the row's first layout but the use
// Unknown, whereas row 59 takes any ident.
TEST_F(LayoutsTest, TheProbeFindsEachRowsLayoutByVersionIdentAndDirectory) {
    using Use = bsp::LayoutUse;
    // Stored without a signature, so the first lump's text starts right at the directory's end: at
    // 144 with 17 entries and at 152 with 18. That is what sets the two version-47 maps apart, as
    // their version and ident are the same.
    const Lumps someLumps = {{1, "textures/base/wall"}, {0, kEntities}};
    struct Case {
        const char* name;
        std::string bytes;
        const char* layout;
        std::int32_t headerSize;
        std::int32_t numLumps;
        std::int32_t entityLumpIndex;
        Use use;
    };
    const std::vector<Case> cases = {
        {"version 1, RBSP", storedMap(layoutOfRow(1), 1, "RBSP", someLumps), "RBSP", 8, 18, 0,
         Use::ReadWrite},
        {"version 1, FBSP", storedMap(layoutOfRow(1, 1), 1, "FBSP", someLumps), "FBSP", 8, 18, 0,
         Use::ReadWrite},
        {"version 1, another ident", storedMap(layoutOfRow(1), 1, "XBSP", someLumps), "RBSP", 8, 18,
         0, Use::Unknown},
        {"version 12", headerBytes(12, "FAKK"), "FAKK", 12, 20, 14, Use::ReadOnly},
        {"version 19", headerBytes(19, "2015"), "2015", 12, 27, 14, Use::ReadOnly},
        {"version 21", headerBytes(21, "EALA"), "EALA", 12, 27, 14, Use::ReadOnly},
        {"version 41", headerBytes(41, "IBSP"), "IBSP", 8, 21, 0, Use::ReadWrite},
        {"version 46", moraineMap(), "IBSP", 8, 17, 0, Use::ReadWrite},
        {"version 46, the Vantor ident", headerBytes(46), "IBSP", 8, 17, 0, Use::Unknown},
        // The bytes after 17 entries are the first lump's text, not an 18th entry.
        {"version 47, 17 entries", storedMap(layoutOfRow(47), 47, "IBSP", someLumps), "IBSP", 8, 17,
         0, Use::ReadWrite},
        {"version 47, 18 entries", storedMap(layoutOfRow(47, 1), 47, "IBSP", someLumps),
         "IBSP with 18 entries", 8, 18, 0, Use::ReadWrite},
        {"version 59, any ident", headerBytes(59, "IBSP"), "Vantor", 8, 33, 29, Use::ReadWrite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("m.bsp", c.bytes);
        const bsp::ProbeOutcome outcome = bsp::ProbeBspFile("m.bsp");
        ASSERT_TRUE(outcome.recognised);
        EXPECT_STREQ(outcome.layout.name, c.layout);
        EXPECT_EQ(outcome.layout.headerSize, c.headerSize);
        EXPECT_EQ(outcome.layout.numLumps, c.numLumps);
        EXPECT_EQ(outcome.layout.entityLumpIndex, c.entityLumpIndex);
        EXPECT_EQ(outcome.layout.use, c.use);
        // The window's values are views of the layout.
        EXPECT_EQ(g_numLumps, c.numLumps);
        EXPECT_EQ(g_entityLumpIndex, c.entityLumpIndex);
        EXPECT_EQ(g_bspLayout.use, c.use);
    }
}

// Each row is probed, exported and rebuilt from its own exported text, which must give the same
// file again. Then a longer and a shorter text are put in, and each lump is compared with the
// original through the entries of both files.
TEST_F(LayoutsTest, AnIdLineageMapOfEveryWrittenRowRoundTripsAndMovesOnlyWhatFollowsItsText) {
    struct Row {
        std::int32_t version;
        const char* ident;
        int layout;  // of the row's layouts
    };
    for (const Row& row : {Row{46, "IBSP", 0}, Row{1, "RBSP", 0}, Row{1, "FBSP", 1},
                           Row{41, "IBSP", 0}, Row{47, "IBSP", 0}, Row{47, "IBSP", 1}}) {
        SCOPED_TRACE(std::to_string(row.version) + " " + row.ident + " " +
                     std::to_string(row.layout));
        const bsp::BspLayout layout = layoutOfRow(row.version, row.layout);
        const std::string original = lineageMap(layout, row.version, row.ident);
        writeFile("map.bsp", original);
        // More than a check: the probe also sets g_bspLayout, which the export on the next line
        // reads. Without it the export would work with the layout left by the row before.
        ASSERT_STREQ(bsp::ProbeBspFile("map.bsp").layout.name, layout.name);
        ASSERT_TRUE(bsp::ExportEntityLump("map.bsp", "entities.txt", g_bspLayout, m_status).written)
            << m_status.last();
        // The exported text has CR LF line ends, so the rebuild has to turn them back into single
        // line feeds for the next comparison to hold.
        EXPECT_EQ(readFile("entities.txt"), test::withCrLf(kEntities));
        ASSERT_TRUE(
            bsp::RebuildBspWithEntities({"entities.txt", "map.bsp", "new.bsp", layout}, m_status)
                .finished)
            << m_status.last();
        // Compared inside EXPECT_TRUE, so a mismatch does not print two binary maps.
        EXPECT_TRUE(readFile("new.bsp") == original);

        const auto oldEntities = entryOf(original, 0, layout);
        for (const std::string& text :
             {std::string("{\n\"classname\" \"worldspawn\"\n\"message\" \"a longer text\"\n}\n"),
              std::string("{\n}\n")}) {
            SCOPED_TRACE(text);
            ASSERT_TRUE(rebuild(text, layout).finished) << m_status.last();
            const std::string made = readFile("new.bsp");
            // The stored length counts the closing zero byte, which the text given to the rebuild
            // does not have.
            const auto newLength = static_cast<std::int64_t>(text.size()) + 1;
            // Lumps move by the difference of the padded sizes, not of the lengths. The old text
            // takes 30 bytes, padded to 32. The longer one takes 56 and gives +24; the short one
            // takes 5, padded to 8, and gives -24. In the version-46 map lump 12 thus goes from
            // 424 to 448 or to 400.
            const std::int64_t shift = (newLength + 3) / 4 * 4 - (oldEntities.length + 3) / 4 * 4;
            EXPECT_EQ(static_cast<std::int64_t>(made.size()),
                      static_cast<std::int64_t>(original.size()) + shift);
            // Everything before the entity lump, the signature too, is where it was.
            const auto directoryEnd = static_cast<std::size_t>(layout.directoryEnd());
            const auto before = static_cast<std::size_t>(oldEntities.offset) - directoryEnd;
            // Ident and version are the whole header in these rows. The directory between them and
            // the signature is left out, because its entries change; they are checked one by one
            // below.
            EXPECT_EQ(made.substr(0, 8), original.substr(0, 8));
            EXPECT_EQ(made.substr(directoryEnd, before), original.substr(directoryEnd, before));
            const auto entities = entryOf(made, 0, layout);
            EXPECT_EQ(entities.offset, oldEntities.offset);
            EXPECT_EQ(entities.length, newLength);
            EXPECT_EQ(made.substr(static_cast<std::size_t>(entities.offset),
                                  static_cast<std::size_t>(newLength)),
                      text + '\0');
            // Starts at 1 because the entity lump is lump 0 in each row of this test.
            for (int i = 1; i < layout.numLumps; ++i) {
                SCOPED_TRACE(i);
                const auto was = entryOf(original, i, layout);
                const auto now = entryOf(made, i, layout);
                EXPECT_EQ(now.length, was.length);
                // Lumps 11 and 12 lie after it, as do the empty ones, which point at the end.
                EXPECT_EQ(now.offset, was.offset + (was.offset > oldEntities.offset ? shift : 0));
                EXPECT_EQ(now.offset % 4, 0);
                // For an empty lump the offset equals the file's size; substr allows that and
                // gives an empty string, while one byte further it would throw.
                EXPECT_EQ(made.substr(static_cast<std::size_t>(now.offset),
                                      static_cast<std::size_t>(now.length)),
                          original.substr(static_cast<std::size_t>(was.offset),
                                          static_cast<std::size_t>(was.length)));
            }
        }
    }
}

// The layout goes straight from the table to both calls. Its use is ReadOnly, so the export
// succeeds and the rebuild must refuse without leaving a file behind.
TEST_F(LayoutsTest, AChecksumRowIsReadButNotWritten) {
    const bsp::BspLayout layout = layoutOfRow(19);
    // In this row the entity text is lump 14, and the directory starts at byte 12, behind the
    // checksum word.
    writeFile("map.bsp", storedMap(layout, 19, "2015", {{2, "lightmaps"}, {14, kEntities}}));
    ASSERT_TRUE(bsp::ExportEntityLump("map.bsp", "entities.txt", layout, m_status).written);
    EXPECT_EQ(readFile("entities.txt"), test::withCrLf(kEntities));
    EXPECT_FALSE(rebuild("{\n}\n", layout).finished);
    EXPECT_EQ(m_status.last(),
              "The original BSP file [map.bsp] can be read but not written: its header holds a "
              "checksum that no public description of its format explains. Nothing was written.");
    EXPECT_FALSE(fileExists("new.bsp"));
}

// Only the ident is wrong here: the directory and the entity lump are those of a proper version-46
// map. The probe still names the row in its message, but the layout it leaves in g_bspLayout has
// the use Unknown, and the export and the rebuild both refuse on being given it.
TEST_F(LayoutsTest, AMapOfAnUnknownLayoutIsNeitherReadNorWritten) {
    writeFile("map.bsp", storedMap(layoutOfRow(46), 46, "QBSP", {{0, kEntities}}));
    const bsp::ProbeOutcome probe = bsp::ProbeBspFile("map.bsp");
    EXPECT_EQ(probe.message, "This is a Moraine BSP file.");
    EXPECT_FALSE(probe.readable());
    const auto exported = bsp::ExportEntityLump("map.bsp", "entities.txt", g_bspLayout, m_status);
    EXPECT_FALSE(exported.written);
    EXPECT_EQ(m_status.last(),
              "The layout of the BSP file [map.bsp] is unknown: its ident is not one that maps of "
              "its version carry. Nothing was exported.");
    EXPECT_FALSE(rebuild("{\n}\n", g_bspLayout).finished);
    EXPECT_EQ(m_status.last(),
              "The layout of the BSP file [map.bsp] is unknown: its ident is not one that maps of "
              "its version carry. Nothing was written.");
    EXPECT_FALSE(fileExists("entities.txt"));
    EXPECT_FALSE(fileExists("new.bsp"));
}

// Each map is spoiled in one place, and the message must name exactly that place. In all three the
// text to put in is the same and valid, so the refusal comes from the stored map.
TEST_F(LayoutsTest, AStoredMapThatCannotBeCarriedOverIsRefused) {
    const bsp::BspLayout layout = layoutOfRow(46);
    std::string overlapping = moraineMap();
    // Lump 12 is made to start inside the entity lump.
    const auto entities = entryOf(overlapping, 0, layout);
    // Entry 12 lies at 8 + 8 * 12 = 104, behind the 8-byte header and twelve entries. The entity
    // lump covers 392 to 421, and the new start is 400. The old bytes of lump 12 now belong to no
    // entry, yet the overlap is what must be reported.
    layout.entryToBytes({4, entities.offset + 8},
                        reinterpret_cast<unsigned char*>(&overlapping[8 + 8 * 12]));
    // Lump 12 is made to lie in the directory, which the rebuild rewrites.
    std::string inDirectory = moraineMap();
    // Offset 0 and length 63 stay within the 144 bytes of header and directory, so this lump
    // touches no other lump.
    layout.entryToBytes({63, 0}, reinterpret_cast<unsigned char*>(&inDirectory[8 + 8 * 12]));
    std::string padded = moraineMap(std::string("{\n}\n\0", 5));
    const auto small = entryOf(padded, 0, layout);
    // The text takes bytes 0 to 4 of the lump and the padding bytes 5 to 7, so byte 6 belongs to
    // no lump. A rebuild writes its own padding, and the x would vanish.
    padded[static_cast<std::size_t>(small.offset + 6)] = 'x';  // in its padding
    struct Case {
        const char* name;
        std::string map;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"a lump inside the entity lump", overlapping,
         "cannot be carried over byte for byte: lump 12 (offset " +
             std::to_string(entities.offset + 8) + ", length 4) overlaps lump 0 (offset " +
             std::to_string(entities.offset) + ", length 30), its entity lump."},
        {"a lump in the header and directory", inDirectory,
         "cannot be carried over byte for byte: lump 12 (offset 0, length 63) overlaps its header "
         "and directory."},
        {"bytes in the entity lump's padding", padded,
         "holds bytes other than zero at offset " + std::to_string(small.offset + 6) +
             " between or after its lumps, which the rebuild would lose."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("map.bsp", c.map);
        EXPECT_FALSE(rebuild("{\n}\n", layout).finished);
        EXPECT_EQ(m_status.last(),
                  "The original BSP file [map.bsp] " + c.said + " Nothing was written.");
        EXPECT_FALSE(fileExists("new.bsp"));
    }
}

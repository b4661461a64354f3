// A read that fails part way through a file is reported with the file's name and reason, never
// taken for the end of the file: nothing is counted from a cut line, and nothing is written.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "bsp/export_entities.h"
#include "bsp/rebuild.h"
#include "entities/census.h"
#include "entities/classname_rows.h"
#include "entities/entity_text_file.h"
#include "entities/entity_tree.h"
#include "entities/entity_tree_fill.h"
#include "entities/purge.h"
#include "entities/verify_entity_file.h"
#include "tests/cli/command_run.h"
#include "tests/faults/failing_reads.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::FailingReads;
using test::listFolder;
using test::readFile;
using test::writeFile;

namespace {

// Three megabytes of entities; the bad spot falls in the middle of a classname line, so a cut
// line would look like a grammar error or a new classname.
std::string bigEntityText() {
    std::string text;
    while (text.size() < (3u << 20)) {
        text += "{\n\"classname\" \"light\"\n\"origin\" \"0 0 0\"\n}\n";
    }
    return text;
}

// Gives each test a large e.txt, the place in it where reading is to break and an empty status
// log. The failure itself is switched on by the test, after the files have been written.
class ReadFaultsTest : public test::ProcessStateTest {
protected:
    void SetUp() override {
        ProcessStateTest::SetUp();
        m_text = bigEntityText();
        writeFile("e.txt", m_text);
        // Searches from 2 MiB on and steps two bytes into the word. An entity has 41 bytes, so
        // 51150 of them end at 2097150, the next "light" starts at 2097165 and the bad spot is
        // 2097167, between "li" and "ght".
        m_badSpot = static_cast<std::int64_t>(m_text.find("light", 2u << 20) + 2);
    }
    std::string m_text;
    std::int64_t m_badSpot = 0;
    StatusLog m_status;
};

}  // namespace

TEST_F(ReadFaultsTest, TheEntityToolsReportTheReadErrorInsteadOfWhatTheyReadSoFar) {
    // Lives to the end of the test, so each tool below meets the same failure at the same offset.
    const FailingReads bad("e.txt", m_badSpot);

    const entities::VerifyResult verify = entities::VerifyEntityFile("e.txt");
    EXPECT_FALSE(verify.readable());
    // A grammar error is a separate result; reporting one here would blame the text for what the
    // disk did.
    EXPECT_FALSE(verify.hasError) << verify.errorMessage;
    EXPECT_EQ(verify.readError.path, "e.txt");
    EXPECT_EQ(verify.readError.code, EIO);

    entities::PlainClassnameRows rows;
    const entities::CensusResult census = entities::CensusClassnames("e.txt", rows);
    EXPECT_EQ(census.readError.code, EIO);
    EXPECT_TRUE(rows.rows().empty());  // no partial counts, no row cut mid-name
    // A census that could not be finished must not offer a purge based on it.
    EXPECT_FALSE(census.purgeEnabled());

    entities::EntityTree tree;
    EXPECT_EQ(entities::FillEntityTree("e.txt", tree).readError.code, EIO);

    const entities::PurgeResult purge = entities::PurgeClassname("e.txt", "light");
    // NotOpened also covers a file that opened well and failed later while being read; the error
    // code and the failure text tell what happened.
    EXPECT_EQ(purge.outcome, entities::PurgeResult::Outcome::NotOpened);
    EXPECT_EQ(purge.error.code, EIO);
    EXPECT_EQ(entities::purgeFailureText(purge, "e.txt"),
              "Could not read the entities file [e.txt]: Input/output error. Nothing was purged.");
    // The failing reads are still in force here, so this comparison needs a readFile that does not
    // go through the wrapped calls.
    EXPECT_EQ(readFile("e.txt"), m_text);
    EXPECT_EQ(listFolder("."), std::vector<std::string>{"e.txt"});
}

// Breaks one input at a time, and the message has to name that input and not the new map. The
// first two cases fail before anything is written. The third gets past the directory and fails at
// offset 50000, within the 100000 bytes of lump 0.
TEST_F(ReadFaultsTest, TheRebuildNamesTheFileItCouldNotRead) {
    test::TestBspWriter(59, 33)
        .lump(0, std::string(100000, 'p'))
        .lump(29, "{\n}\n")
        .lump(30, "more")
        .writeTo("dm.bsp");
    writeFile("dm2.bsp", "an older new map");
    struct Case {
        const char* name;
        const char* file;
        std::int64_t from;
        std::string status;
    };
    const Case cases[] = {
        {"entities file", "e.txt", m_badSpot,
         "Could not read the entities file [e.txt]: Input/output error. Nothing was written."},
        {"original's directory", "dm.bsp", 8,
         "Could not read the original BSP file [dm.bsp]: Input/output error. Nothing was "
         "written."},
        {"original's lumps", "dm.bsp", 50000,
         "Could not read the original BSP file [dm.bsp]: Input/output error. The new BSP file "
         "[dm2.bsp] is unchanged."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each pass and gone at its end, so one file fails at a time and the other
        // can be read.
        const FailingReads bad(c.file, c.from);
        // Without this, last() could return the message of the case before and hide that the
        // current one said nothing.
        m_status.texts.clear();
        EXPECT_FALSE(bsp::RebuildBspWithEntities(
                         {"e.txt", "dm.bsp", "dm2.bsp", test::vantorLayout()}, m_status)
                         .finished);
        EXPECT_EQ(m_status.last(), c.status);
        // The older map must survive each case, which also gives the next case the same starting
        // point.
        EXPECT_EQ(readFile("dm2.bsp"), "an older new map");
        EXPECT_EQ(listFolder("."), (std::vector<std::string>{"dm.bsp", "dm2.bsp", "e.txt"}));
    }
}

TEST_F(ReadFaultsTest, ARebuildInPlaceTellsAFailedReadOfTheMapFromAFailedWrite) {
    // The new map and the original have one name here, so only the failure itself can say
    // which of the two it was.
    test::TestBspWriter(59, 33)
        .lump(0, std::string(100000, 'p'))
        .lump(29, "{\n}\n")
        .writeTo("dm.bsp");
    // Read before the failure is switched on, so it is the full content to compare with later.
    const std::string original = readFile("dm.bsp");
    const FailingReads bad("dm.bsp", 50000);
    EXPECT_FALSE(bsp::RebuildBspInPlace({"e.txt", "dm.bsp", "", test::vantorLayout()}, "{\n}\n",
                                        std::nullopt, m_status)
                     .finished);
    // The name dm.bsp stands for both roles in this message; what counts is that it speaks of
    // reading the original.
    EXPECT_EQ(m_status.last(),
              "Could not read the original BSP file [dm.bsp]: Input/output error. The new BSP file "
              "[dm.bsp] is unchanged.");
    EXPECT_EQ(readFile("dm.bsp"), original);
    EXPECT_EQ(listFolder("."), (std::vector<std::string>{"dm.bsp", "e.txt"}));
}

// The lump holds the 3 MiB text, so offset 8 fails in the directory, before the export begins, and
// offset 1 MiB fails inside the lump, when part of it has been read. In both cases the user's
// edits have to stay, with no half-made file beside them.
TEST_F(ReadFaultsTest, TheExportLeavesTheEntityFileAsItWasWhenTheMapCannotBeRead) {
    test::TestBspWriter(59, 33).lump(29, m_text).writeTo("dm.bsp");
    writeFile("entities.txt", "the user's edits");
    struct Case {
        const char* name;
        std::int64_t from;
        std::string status;
    };
    const Case cases[] = {
        {"directory", 8,
         "Could not read the BSP file [dm.bsp]: Input/output error. Nothing was exported."},
        {"lump", 1 << 20,
         "Could not read the BSP file [dm.bsp]: Input/output error. The entity file "
         "[entities.txt] is unchanged."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FailingReads bad("dm.bsp", c.from);
        m_status.texts.clear();
        EXPECT_FALSE(bsp::ExportEntityLump("dm.bsp", "entities.txt", test::vantorLayout(), m_status)
                         .written);
        EXPECT_EQ(m_status.last(), c.status);
        EXPECT_EQ(readFile("entities.txt"), "the user's edits");
        // e.txt comes from the set-up and plays no part here; it is listed because the whole
        // folder is compared.
        EXPECT_EQ(listFolder("."), (std::vector<std::string>{"dm.bsp", "e.txt", "entities.txt"}));
    }
}

// A map that cannot be read must end with status 2 and must not pass for an empty map or for a
// file of another kind. Offset 0 fails on the first byte; offset 8 lets the first eight bytes
// through and fails after them.
TEST_F(ReadFaultsTest, AMapWhoseHeaderOrDirectoryCannotBeReadIsSaidSoByEveryMapCommand) {
    test::TestBspWriter(59, 33).lump(29, "{\n\"classname\" \"worldspawn\"\n}\n").writeTo("dm.bsp");
    const std::string said = "Could not read the BSP file [dm.bsp]: Input/output error.";
    for (const std::int64_t from : {0, 8}) {
        SCOPED_TRACE(from);
        const FailingReads bad("dm.bsp", from);
        const test::CommandRun probe = test::runTool({"probe", "dm.bsp"});
        EXPECT_EQ(probe.status, 2);
        // The probe gives its finding on standard output, while info writes the same sentence to
        // the error stream with the program's name in front.
        EXPECT_EQ(probe.out, said + "\n");
        const test::CommandRun info = test::runTool({"info", "dm.bsp"});
        EXPECT_EQ(info.status, 2);
        EXPECT_EQ(info.err, "vantor-bsp: " + said + "\n");
        // Directory entries that were never read must not be listed as empty lumps.
        EXPECT_EQ(info.out.find("offset 0\tlength 0"), std::string::npos);
        const test::CommandRun exported = test::runTool({"export", "dm.bsp", "-o", "out.txt"});
        EXPECT_EQ(exported.status, 2);
        // The failure has to come without leaving even an empty output file behind.
        EXPECT_FALSE(test::fileExists("out.txt"));
        // Not read as a text either.
        const test::CommandRun check = test::runTool({"check", "dm.bsp"});
        EXPECT_EQ(check.status, 2);
        // Both streams are joined, as the test asks that the reason is given and not where.
        EXPECT_NE((check.out + check.err).find(said), std::string::npos) << check.out << check.err;
    }
}

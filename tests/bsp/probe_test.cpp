/*
 * Reads a file's ident and version and tells which row of the variant table they belong to, with
 * the message, icon and values the user sees. Classifying only returns the result; probing also
 * stores the row's lump count and entity lump index in globals. A file of no known version, or one
 * that cannot be opened, leaves those globals as they were. Each test therefore puts them into a
 * known state before it probes.
 */
#include "bsp/probe.h"

#include <gtest/gtest.h>

#include "bsp/bsp_variants.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using vantor::test::headerBytes;
using vantor::test::writeFile;

class ProbeTest : public test::ProcessStateTest {};

TEST_F(ProbeTest, ClassifiesHeadersAsTheVariantTableSays) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
        MessageIcon icon;
        int result;
        std::int32_t numLumps;
        std::int32_t entityLumpIndex;
    };
    const auto E = MessageIcon::Exclamation;
    const auto I = MessageIcon::Information;
    // A short file counts as if zeros followed: five bytes ending in 1 give version 1, and an
    // empty file gives version 0. In the messages the ident stops at its first zero byte, and
    // bytes that cannot be printed appear as hex. Zeros in the last two columns mean that no row
    // was found.
    const std::vector<Case> cases = {
        {"empty file", "", "Unknown BSP File type [] [0].", E, 0, 0, 0},
        {"five bytes, fifth is 1", std::string("ABCD\x01", 5), "This is a Sarrow BSP file.", E, 0,
         18, 0},
        {"ident is not checked", headerBytes(59, std::string("\0\0\0\0", 4)),
         "This is a Vantor Retail 1.1 BSP file.", I, 1, 33, 29},
        {"demo", headerBytes(58), "This is a Vantor DEMO BSP file.", I, 1, 33, 29},
        {"version 46", headerBytes(46), "This is a Moraine BSP file.", E, 0, 17, 0},
        {"version 12", headerBytes(12), "This is a Pellion BSP file.", E, 0, 20, 14},
        {"ABCD 38", headerBytes(38, "ABCD"), "Unknown BSP File type [ABCD] [38].", E, 0, 0, 0},
        {"ident starting with zero", headerBytes(38, std::string("\0BCD", 4)),
         "Unknown BSP File type [] [38].", E, 0, 0, 0},
        {"ident cut at its zero byte", headerBytes(38, std::string("AB\0D", 4)),
         "Unknown BSP File type [AB] [38].", E, 0, 0, 0},
        {"non-printable ident bytes", headerBytes(3, "\x1b[2"),
         "Unknown BSP File type [\\x1B[2] [3].", E, 0, 0, 0},
        {"version -1", std::string("IBSP\xff\xff\xff\xff", 8), "Unknown BSP File type [IBSP] [-1].",
         E, 0, 0, 0},
        {"version 60", headerBytes(60), "Unknown BSP File type [VBSP] [60].", E, 0, 0, 0},
        {"version 2", headerBytes(2), "Unknown BSP File type [VBSP] [2].", E, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this reset the values of the case before would remain, since an unknown version
        // does not clear them, and the check after classifying would prove nothing.
        g_numLumps = 0;
        g_entityLumpIndex = 0;
        writeFile(m_dir.file("m.bsp"), c.bytes);
        // Classifying tells the row's values and sets nothing; the probe then sets them.
        const bsp::ProbeOutcome classified = bsp::ClassifyBspFile(m_dir.file("m.bsp"));
        EXPECT_EQ(classified.layout.numLumps, c.numLumps);
        EXPECT_EQ(classified.layout.entityLumpIndex, c.entityLumpIndex);
        EXPECT_EQ(g_numLumps, 0);
        const bsp::ProbeOutcome outcome = bsp::ProbeBspFile(m_dir.file("m.bsp"));
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(outcome.icon, c.icon);
        // The result column is 1 only for the two Vantor rows; other versions may be recognised
        // and still not be editable.
        EXPECT_EQ(outcome.editable, c.result == 1);
        EXPECT_EQ(g_numLumps, c.numLumps);
        EXPECT_EQ(g_entityLumpIndex, c.entityLumpIndex);
        EXPECT_EQ(bsp::probeMessageBox(outcome),
                  (MessageBoxText{c.message, "Verify BSP File", c.icon}));
    }
}

TEST_F(ProbeTest, AFileThatCannotBeOpenedIsNotABspFileAndKeepsTheVariant) {
    // Sets the globals to 33 and 29, the values that the failed probes below must leave alone.
    writeFile(m_dir.file("demo.bsp"), headerBytes(58));
    bsp::ProbeBspFile(m_dir.file("demo.bsp"));
    for (const std::string& path : {m_dir.file("missing.bsp"), m_dir.path()}) {
        SCOPED_TRACE(path);
        const auto outcome = bsp::ProbeBspFile(path);
        // Searching from position 0 for a match at 0 tests how the message starts; the system's
        // own error text follows and is not compared.
        EXPECT_EQ(outcome.message.rfind("This is not a BSP file. [" + path + ": ", 0), 0u)
            << outcome.message;
        EXPECT_EQ(outcome.icon, MessageIcon::Exclamation);
        EXPECT_FALSE(outcome.editable);
    }
    // This file can be opened, but version 38 has no row in the table. The two checks after it
    // thus cover both kinds of failure.
    writeFile(m_dir.file("odd.bsp"), headerBytes(38));
    bsp::ProbeBspFile(m_dir.file("odd.bsp"));
    EXPECT_EQ(g_numLumps, 33);
    EXPECT_EQ(g_entityLumpIndex, 29);
}

/*
 * Checks that rebuilding a map with new entities refuses input it cannot carry over, names the
 * reason in its last status text and leaves the files on disk as they were. The fixture writes a
 * small map and an entity file, and its helper runs the rebuild and collects the status texts.
 * Tests then compare that text with file contents and whole folder listings, so a leftover working
 * file also counts as a failure. Some tests call the rebuild directly, because they need a status
 * sink of their own, a stamp of the map or a child process.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdint.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <vector>

#include "bsp/rebuild.h"
#include "fileio/file_lock.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::listFolder;
using test::readFile;
using test::TestBspWriter;
using test::writeFile;

namespace {

// Starts a test with maps/dm.bsp and e.txt in a working folder that holds nothing else. The tests
// compare whole listings of that folder, so a file added to SetUp has to be added to those
// listings too.
class RebuildSafetyTest : public test::ProcessStateTest {
protected:
    void SetUp() override {
        ProcessStateTest::SetUp();
        ::mkdir("maps", 0755);
        // The header takes 8 bytes and the 33 directory entries 8 bytes each, so the first lump
        // starts at 272. The three lumps of 4 bytes then lie at 272, 276 and 280, and the file
        // ends at 284.
        TestBspWriter(59, 33)
            .lump(0, "data")
            .lump(29, "{\n}\n")
            .lump(30, "more")
            .writeTo("maps/dm.bsp");
        // These 4 bytes become a lump of length 5, because the rebuild ends the text with a zero
        // byte. That is why the status texts below speak of size 5.
        writeFile("e.txt", "{\n}\n");
        m_original = readFile("maps/dm.bsp");
    }
    // Takes the entities from e.txt, so a test that needs another text rewrites that file before
    // calling this.
    bsp::RebuildOutcome rebuild(const std::string& newPath,
                                const std::string& map = "maps/dm.bsp") {
        // Without this, last() could return a sentence from an earlier run in the same test, and a
        // loop over cases could pass on an old refusal.
        m_status.texts.clear();
        return bsp::RebuildBspWithEntities({"e.txt", map, newPath, test::vantorLayout()}, m_status);
    }
    StatusLog m_status;
    // The map's bytes as SetUp wrote them, kept to show that a run left the original alone.
    std::string m_original;
};

}  // namespace

TEST_F(RebuildSafetyTest, RebuildRefusesNewPathThatIsTheOriginal) {
    ::symlink("dm.bsp", "maps/link.bsp");
    ::link("maps/dm.bsp", "maps/hard.bsp");
    // These are different names for one file. Tidying up the path text would settle the first few,
    // but the symbolic link has to be followed, and a hard link is an equal name that can be
    // recognised only by comparing the files themselves.
    for (const std::string& spelling :
         {std::string("maps/dm.bsp"), std::string("./maps/dm.bsp"),
          std::string("maps/../maps/dm.bsp"), m_dir.file("maps/dm.bsp"),
          std::string("maps/link.bsp"), std::string("maps/hard.bsp")}) {
        SCOPED_TRACE(spelling);
        EXPECT_FALSE(rebuild(spelling).finished);
        EXPECT_EQ(m_status.last(), "The new BSP file [" + spelling +
                                       "] is the original BSP file. Choose another path for the "
                                       "new BSP file. Nothing was written.");
        EXPECT_EQ(readFile("maps/dm.bsp"), m_original);
    }
    // The links made above are expected here; a further name would be a working file left by one
    // of the refused runs.
    EXPECT_EQ(listFolder("maps"), (std::vector<std::string>{"dm.bsp", "hard.bsp", "link.bsp"}));
    EXPECT_EQ(listFolder("."), (std::vector<std::string>{"e.txt", "maps"}));
}

TEST_F(RebuildSafetyTest, RebuildRefusesNewPathThatIsTheEntitiesFile) {
    // The entities are read from e.txt, so the leading ./ makes the two strings differ and a plain
    // text comparison would miss that they name one file.
    EXPECT_FALSE(rebuild("./e.txt").finished);
    EXPECT_EQ(m_status.last(),
              "The new BSP file [./e.txt] is the entities file. Choose another path for the new "
              "BSP file. Nothing was written.");
    EXPECT_EQ(readFile("e.txt"), "{\n}\n");
}

// A rebuild computes where each lump goes instead of copying the file as it stands. A map with
// lumps elsewhere, or with non-zero bytes that belong to no lump, would lose something on the way,
// so it is refused before the new path is touched.
TEST_F(RebuildSafetyTest, AnOriginalThatCannotBeCarriedOverIsRefused) {
    struct Case {
        const char* name;
        TestBspWriter map;
        const char* expected;  // a part of the refusal
    };
    // Builds a fresh, well-formed map for a row, which then spoils one thing in it. The directory
    // ends at 272 and the lumps 0, 29, 30 and 31 follow at 272, 276, 280 and 284, so the file is
    // 288 bytes long.
    auto vantor = [] {
        return TestBspWriter(59, 33)
            .lump(0, "abcd")
            .lump(29, "{\n}\n")
            .lump(30, "efgh")
            .lump(31, "ijkl");
    };
    // An entry is given as lump, length, offset. Cutting lump 0 to 3 bytes leaves its "d" at 275,
    // outside the lump. An entity lump of length 8 runs from 276 to 284, past the start of lump 30
    // at 280. In the last row the lump shrinks from 40 bytes to 5, padded to 8, so later lumps
    // move by -32, and INT32_MIN - 32 does not fit in 32 bits.
    const std::vector<Case> cases = {
        {"negative length", vantor().entry(5, -1, 300), "has a negative length in lump 5"},
        {"lump longer than the file", vantor().entry(31, 0x7fffffff, 300),
         "is cut short: it holds 0 of the 2147483647 bytes of lump 31."},
        {"offset past the end", vantor().entry(31, 4, 1 << 20),
         "is cut short: it holds 0 of the 4 bytes of lump 31."},
        {"negative offset", vantor().entry(31, 4, -4),
         "lump 31 (offset -4, length 4) lies outside"},
        {"entity lump cut short", vantor().truncateTo(278),
         "is cut short: it holds 2 of the 4 bytes of lump 29, its entity lump."},
        {"first lump not after the directory", vantor().entry(0, 4, 276),
         "lump 0 (offset 276, length 4) is not where the rebuild puts it (offset 272)"},
        {"lumps out of order", vantor().entry(30, 4, 292).entry(31, 4, 288), "lump 30"},
        {"lumps overlapping", vantor().entry(31, 4, 290), "lump 31"},
        {"lump after the entity lump moved", vantor().entry(29, 8, 276), "lump 30"},
        {"non-zero gap", vantor().entry(0, 3, 272), "bytes other than zero at offset 275"},
        {"non-zero bytes after the last lump", vantor().trailing("junk"),
         "bytes other than zero at offset 288"},
        {"zero-length lump far away, its bytes left behind", vantor().entry(30, 0, 0x7ffffff0),
         "bytes other than zero at offset 280"},
        {"directory cut short", vantor().truncateTo(100),
         "[odd.bsp] is cut short: it holds 100 of the 272 bytes of its header and lump directory."},
        {"non-zero padding of the entity lump", vantor().entry(29, 2, 276),
         "bytes other than zero at offset 278"},
        {"zero-length lump that would move below the offsets a map can hold",
         vantor().lump(29, std::string(40, '\n')).entry(32, 0, INT32_MIN),
         "lump 32 (offset -2147483648, length 0) cannot be moved by -32 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.map.writeTo("odd.bsp");
        // The new path already holds a file, written again for each case, so a rebuild that
        // emptied or replaced it before checking the original would be noticed.
        writeFile("odd2.bsp", "an older new map");
        EXPECT_FALSE(rebuild("odd2.bsp", "odd.bsp").finished);
        EXPECT_NE(m_status.last().find(c.expected), std::string::npos) << m_status.last();
        EXPECT_NE(m_status.last().find("Nothing was written."), std::string::npos);
        EXPECT_EQ(readFile("odd2.bsp"), "an older new map");
        EXPECT_EQ(listFolder("."),
                  (std::vector<std::string>{"e.txt", "maps", "odd.bsp", "odd2.bsp"}));
    }
}

TEST_F(RebuildSafetyTest, AnEmptyLumpAtOffsetZeroRebuildsBeforeAndAfterTheEntityLump) {
    // One index lies before the entity lump 29 and one after it, because the two sides are treated
    // differently when lumps move.
    for (const int index : {5, 30}) {
        SCOPED_TRACE(index);
        TestBspWriter(59, 33)
            .lump(0, "abcd")
            .lump(29, std::string("{\n}\n\0", 5))
            .lump(31, "efgh")
            .entry(index, 0, 0)
            .writeTo("empty.bsp");
        // Without its carriage returns this text has 12 bytes, so the new lump has length 13 and
        // takes 16 with padding. The old one had length 5 and took 8, so what follows moves by 8.
        writeFile("e.txt", "{\r\n\"a\" \"b\"\r\n}\r\n");
        ASSERT_TRUE(rebuild("empty2.bsp", "empty.bsp").finished) << m_status.last();
        const std::string made = readFile("empty2.bsp");
        const auto lump31 = test::entryOf(made, 31);
        EXPECT_EQ(made.substr(static_cast<std::size_t>(lump31.offset), 4), "efgh");
        // The empty lump keeps its offset before the entity lump and moves with it after.
        EXPECT_EQ(test::entryOf(made, index).offset, index < 29 ? 0 : 8);
        EXPECT_EQ(made.size(), readFile("empty.bsp").size() + 8);
    }
}

TEST_F(RebuildSafetyTest, InPlaceReplacesTheOriginalOnlyWhileItIsAsItWasRead) {
    // The stamp is taken before the first rebuild and used again for the second, where it no
    // longer fits the file.
    const auto stamp = fileio::stampOf("maps/dm.bsp");
    ::symlink("dm.bsp", "maps/link.bsp");
    // The map is named through a symbolic link, yet the checks below look at dm.bsp, the file the
    // link points to. The new text is passed as an argument, and it is this text that ends up in
    // the map, not the content of e.txt.
    ASSERT_TRUE(bsp::RebuildBspInPlace({"e.txt", "maps/link.bsp", "", test::vantorLayout()},
                                       "{\n\"a\" \"b\"\n}\n", stamp, m_status)
                    .finished)
        << m_status.last();
    EXPECT_NE(readFile("maps/dm.bsp"), m_original);
    EXPECT_NE(readFile("maps/dm.bsp").find("\"a\" \"b\""), std::string::npos);
    // The map has changed since that stamp was taken: it is left to whoever changed it.
    const std::string now = readFile("maps/dm.bsp");
    // The second run has to leave its own refusal as the last text, not the success of the first.
    m_status.texts.clear();
    EXPECT_FALSE(bsp::RebuildBspInPlace({"e.txt", "maps/dm.bsp", "", test::vantorLayout()},
                                        "{\n}\n", stamp, m_status)
                     .finished);
    EXPECT_EQ(m_status.last(),
              "The original BSP file [maps/dm.bsp] was changed by another program meanwhile. "
              "Nothing was written.");
    EXPECT_EQ(readFile("maps/dm.bsp"), now);
    // No working file may remain beside the map, neither after the replacement nor after the
    // refusal.
    EXPECT_EQ(listFolder("maps"), (std::vector<std::string>{"dm.bsp", "link.bsp"}));
}

TEST_F(RebuildSafetyTest, NeverTouchesAFileNamedAfterTheOldWorkingLog) {
    // A map that happens to be called debug.txt is an input like any other.
    ::rename("maps/dm.bsp", "debug.txt");
    // The map is read under this name and must come through unchanged, so the rebuild may not
    // write anything to debug.txt.
    EXPECT_TRUE(rebuild("new.bsp", "debug.txt").finished) << m_status.last();
    EXPECT_EQ(readFile("debug.txt"), m_original);
}

TEST_F(RebuildSafetyTest, ZeroPaddingBetweenLumpsIsCarriedOver) {
    // Lumps of odd lengths padded with zeros, and an empty lump at the writing position.
    TestBspWriter(59, 33)
        .lump(0, "abc")
        .lump(29, std::string("{\n}\n\0", 5))
        .lump(30, "d")
        .lump(32, "efgh")
        .writeTo("padded.bsp");
    // This gives the same 5 bytes the map already holds, zero byte included. Nothing has to move,
    // so the whole new file, padding too, can be compared with the old one.
    writeFile("e.txt", "{\r\n}\r\n");
    EXPECT_TRUE(rebuild("padded2.bsp", "padded.bsp").finished) << m_status.last();
    EXPECT_EQ(readFile("padded2.bsp"), readFile("padded.bsp"));
}

TEST_F(RebuildSafetyTest, ANewPathThatCannotBeCreatedLeavesEverythingAsItWas) {
    EXPECT_FALSE(rebuild("no/such/folder/new.bsp").finished);
    // The first text shows the order of work: the entities are loaded before the new file is
    // opened, so a bad output path is reported second.
    EXPECT_EQ(m_status.texts,
              (std::vector<std::string>{"Loaded new entities, size 5.",
                                        "Could not open New BSP file for writing. "
                                        "[no/such/folder/new.bsp: No such file or directory]"}));
    EXPECT_EQ(listFolder("."), (std::vector<std::string>{"e.txt", "maps"}));
}

TEST_F(RebuildSafetyTest, AWriteThatFailsMidwayKeepsTheOldNewMapAndNamesIt) {
    // A map large enough to pass the file size limit set in the child.
    TestBspWriter(59, 33).lump(0, std::string(1 << 20, 'a')).lump(29, "{\n}\n").writeTo("big.bsp");
    writeFile("big2.bsp", "previous new map");
    // A file size limit holds for the whole process, so it is set in a child and cannot disturb
    // the tests that run afterwards. SIGXFSZ is ignored there, because by default it would end the
    // child; with it ignored the write fails with "File too large" instead.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Half a MiB, while the map holds a lump of 1 MiB, so the write starts normally and fails
        // partway.
        struct rlimit limit {
            1 << 19, 1 << 19
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child reports through its exit code, since a failed expectation there would not
        // reach the parent's results. It leaves with _exit, which skips destructors and exit
        // handlers, so the parent's temporary folder is not cleaned up from the child.
        StatusLog status;
        const bool finished = bsp::RebuildBspWithEntities(
                                  {"e.txt", "big.bsp", "big2.bsp", test::vantorLayout()}, status)
                                  .finished;
        const bool named =
            status.last().rfind("Could not write New BSP file [big2.bsp]: File too large.", 0) == 0;
        ::_exit(!finished && named ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The old new map survives a write that had already begun, so the unfinished bytes must have
    // gone somewhere else, and the listing shows that they were removed.
    EXPECT_EQ(readFile("big2.bsp"), "previous new map");
    EXPECT_EQ(listFolder("."), (std::vector<std::string>{"big.bsp", "big2.bsp", "e.txt", "maps"}));
}

TEST_F(RebuildSafetyTest, AReadOnlyOriginalAndEntitiesFileAreStillRead) {
    ::chmod("maps/dm.bsp", 0444);
    ::chmod("e.txt", 0444);
    // Opening either input for writing as well as reading would be refused by these modes for an
    // ordinary user.
    EXPECT_TRUE(rebuild("maps/dm2.bsp").finished) << m_status.last();
}

TEST_F(RebuildSafetyTest, MissingInputsAreReportedAndNothingIsWritten) {
    m_status.texts.clear();
    // Inputs are handled in order: the entity file first, then the map. The first failure ends the
    // run, so a missing entity file gives a single text.
    bsp::RebuildBspWithEntities({"none.txt", "maps/dm.bsp", "x.bsp", test::vantorLayout()},
                                m_status);
    EXPECT_EQ(m_status.texts,
              std::vector<std::string>{"Could not open entities file for reading. [none.txt: No "
                                       "such file or directory]"});
    m_status.texts.clear();
    bsp::RebuildBspWithEntities({"e.txt", "none.bsp", "x.bsp", test::vantorLayout()}, m_status);
    EXPECT_EQ(m_status.texts,
              (std::vector<std::string>{"Loaded new entities, size 5.",
                                        "Could not open original BSP file for reading. "
                                        "[none.bsp: No such file or directory]"}));
    m_status.texts.clear();
    // An empty new path is refused before the entities are read, so no "Loaded" text comes first,
    // unlike a path that merely cannot be opened.
    bsp::RebuildBspWithEntities({"e.txt", "maps/dm.bsp", "", test::vantorLayout()}, m_status);
    EXPECT_EQ(m_status.texts, std::vector<std::string>{"Could not open New BSP file for writing. "
                                                       "[no path was given] Nothing was read or "
                                                       "written."});
    EXPECT_EQ(listFolder("."), (std::vector<std::string>{"e.txt", "maps"}));
}

// The entity file is read once to measure the new lump and again to write it: an entity file
// another program changes in between gives no map that its directory would not describe.
TEST_F(RebuildSafetyTest, AnEntitiesFileChangedWhileTheMapIsBuiltIsRefused) {
    struct Change {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing. They return
        // void, which the ASSERT macros need in order to leave them early.
        void (*change)();
    };
    const std::vector<Change> changes = {
        {"cut shorter", [] { ASSERT_EQ(::truncate("e.txt", 2), 0); }},
        {"grown",
         [] {
             FILE* file = std::fopen("e.txt", "a");
             ASSERT_NE(file, nullptr);
             std::fputs("{\n}\n", file);
             std::fclose(file);
         }},
    };
    // Changes the entity file as soon as the rebuild says it has measured it.
    class ChangingStatus final : public StatusSink {
    public:
        explicit ChangingStatus(void (*change)()) : m_change(change) {}
        // The rebuild calls this in the middle of its work, so the change falls between its two
        // readings without threads or timing. It depends on the start of that text: if the wording
        // changes, the file is not altered and the rebuild succeeds, which fails the test.
        void status(const std::string& text) override {
            if (text.rfind("Loaded new entities", 0) == 0) {
                m_change();
            }
            last = text;
        }
        std::string last;

    private:
        void (*m_change)();
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // The previous case has altered the file, so it is written anew before each run.
        writeFile("e.txt", "{\n\"a\" \"b\"\n}\n");
        ChangingStatus status(c.change);
        EXPECT_FALSE(bsp::RebuildBspWithEntities(
                         {"e.txt", "maps/dm.bsp", "new.bsp", test::vantorLayout()}, status)
                         .finished);
        EXPECT_EQ(status.last,
                  "The entities file [e.txt] was changed by another program meanwhile. Nothing "
                  "was written.");
        EXPECT_FALSE(test::fileExists("new.bsp"));
        EXPECT_EQ(readFile("maps/dm.bsp"), m_original);
    }
}

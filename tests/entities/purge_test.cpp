/*
 * Tests which entity blocks PurgeClassname removes, the counts and outcome it reports, and the
 * texts made from that result. The fixture's purge writes a text to entities.txt, purges it and
 * checks that no second file remains; the cases then compare the file byte for byte. Inputs mostly
 * use plain line feeds while a rewritten file has CR LF, so the line ends also tell whether the
 * file was written at all. Further cases cover several purges at once and UndoPurge, which works
 * from the PurgeUndo that a purge fills in.
 */
#include "entities/purge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

using namespace vantor::entities;
using namespace std::string_literals;
using vantor::MessageBoxText;
using vantor::MessageIcon;
using vantor::test::listFolder;
using vantor::test::readFile;
using vantor::test::writeFile;

namespace {

const std::string kLight = "{\n\"classname\" \"light\"\n\"origin\" \"0 0 0\"\n}\n";
const std::string kInfoNull1 = "{\n\"classname\" \"info_null\"\n\"targetname\" \"a\"\n}\n";
// The classname comes second and has capitals, so this block is kept in a purge of light without
// being a copy of kInfoNull1.
const std::string kInfoNull2 = "{\n\"origin\" \"1 2 3\"\n\"classname\" \"Info_Null\"\n}\n";
const std::string kNoClassname = "{\n\"origin\" \"1 2 3\"\n}\n";
// A purge that removes nothing writes nothing: the file stays byte for byte.
const std::string kUnchanged = "(unchanged)";

class PurgeClassnameTest : public vantor::test::ProcessStateTest {
protected:
    // Purges a file in the working folder and checks that nothing else is left there.
    PurgeResult purge(const std::string& text, const std::string& classname) {
        writeFile("entities.txt", text);
        const PurgeResult result = PurgeClassname("entities.txt", classname);
        EXPECT_EQ(listFolder(m_dir.path()), std::vector<std::string>{"entities.txt"});
        return result;
    }
};

}  // namespace

// A block stays if at least one of its classname lines has a value other than the one purged;
// otherwise it goes. So a block with both light and info_null survives a purge of light, while a
// block with no classname line is removed by a purge of any classname and counted as purged.
TEST_F(PurgeClassnameTest, KeepsEveryBlockThatNamesAnotherClassname) {
    struct Case {
        std::string name;
        std::string text;
        // The cases expect capitals A to Z in the file's value to be lowered but the typed
        // classname to be taken as it is: light in the file does not match a typed Light. Bytes
        // above 127 are not lowered, so a value with C3 89 does not match a typed one with C3 A9,
        // although the letters around them do.
        std::string classname;
        // A line that begins with a closing brace ends a block, even one that never opened. In the
        // text ending with }junk and a NUL, that last line closes a block without a classname, so
        // a purge of info_null counts 2: kInfoNull1 and this one.
        int purged;
        // Only finished blocks are counted: lines after the last closing brace add to neither
        // number, whether they are dropped or stay.
        int kept;
        std::string after;  // written with CR LF, or kUnchanged
    };
    const Case cases[] = {
        {"three of five", kLight + kInfoNull1 + kLight + kInfoNull2 + kLight, "light", 3, 2,
         kInfoNull1 + kInfoNull2},
        {"no classname line", kNoClassname + kInfoNull1, "light", 1, 1, kInfoNull1},
        {"key with a capital is no classname line", "{\n\"Classname\" \"light\"\n}\n" + kLight,
         "info_null", 1, 1, kLight},
        {"typed with capitals matches nothing", kLight + kNoClassname, "Light", 1, 1, kLight},
        {"two classnames, one of them purged",
         "{\n\"classname\" \"light\"\n\"classname\" \"info_null\"\n}\n", "light", 0, 1, kUnchanged},
        {"lines before the first brace go with the first block", "junk\n" + kLight + kInfoNull1,
         "info_null", 1, 1, "junk\n" + kLight},
        {"lines before the first brace go when it goes", "junk\n" + kLight + kInfoNull1, "light", 1,
         1, kInfoNull1},
        {"lines after the last block are dropped uncounted",
         kLight + kInfoNull1 + "\"a\" \"b\"\n{\n", "info_null", 1, 1, kLight},
        {"lines after the last block stay when nothing is purged", kLight + "\"a\" \"b\"\n{\n",
         "info_null", 0, 1, kUnchanged},
        {"a brace inside a block starts no new block",
         "{\n\"classname\" \"light\"\n{\n\"classname\" \"info_null\"\n}\n" + kLight, "light", 1, 1,
         "{\n\"classname\" \"light\"\n{\n\"classname\" \"info_null\"\n}\n"},
        {"a closing brace ends a block that never opened",
         "\"classname\" \"light\"\n}\n" + kInfoNull1, "info_null", 1, 1,
         "\"classname\" \"light\"\n}\n"},
        {"last block without a line feed", kInfoNull1 + "{\n\"classname\" \"light\"\n}",
         "info_null", 1, 1, "{\n\"classname\" \"light\"\n}"},
        {"CR LF read back as line feeds", vantor::test::withCrLf(kLight + kInfoNull1), "light", 1,
         1, kInfoNull1},
        {"bytes above 127 compared as they are",
         "{\n\"classname\" \"L\xC3\xA9on\"\n}\n{\n\"classname\" \"L\xC3\x89ON\"\n}\n",
         "l\xC3\xA9on", 1, 1, "{\n\"classname\" \"L\xC3\x89ON\"\n}\n"},
        {"the rest of the last line after a NUL is dropped", kLight + kInfoNull1 + "}junk\0junk"s,
         "info_null", 2, 1, kLight},
        {"the export's NUL after the last block is lost", kLight + kInfoNull1 + "\0"s, "info_null",
         1, 1, kLight},
        {"the export's NUL stays when nothing is purged", kLight + "\0"s, "info_null", 0, 1,
         kUnchanged},
        {"empty file", "", "light", 0, 0, kUnchanged},
        {"a purged block of megabytes is taken back",
         kLight + "{\n\"message\" \"" + std::string(3 << 20, 'm') +
             "\"\n\"classname\" \"light\"\n}\n" + kInfoNull1,
         "light", 2, 1, kInfoNull1},
        {"an unfinished block of megabytes at the end is dropped",
         kInfoNull1 + kLight + "{\n" + std::string(3 << 20, '\n'), "light", 1, 1, kInfoNull1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PurgeResult result = purge(c.text, c.classname);
        // Finding nothing to remove is no failure: the outcome is Purged even when the count is 0,
        // as for the empty file.
        EXPECT_EQ(result.outcome, PurgeResult::Outcome::Purged);
        EXPECT_EQ(result.purged, c.purged);
        EXPECT_EQ(result.kept, c.kept);
        // The unchanged cases compare with the input as written, line feeds included. A rewrite
        // with the same entities would bring in CR LF and fail here.
        EXPECT_EQ(readFile("entities.txt"),
                  c.after == kUnchanged ? c.text : vantor::test::withCrLf(c.after));
    }
}

TEST_F(PurgeClassnameTest, RefusesAFileWithAZeroByteBeforeItsLastLine) {
    // The s suffix keeps the zero bytes; as a plain literal, the string would end after its fifth
    // byte.
    const std::string map = "VBSP\x14\0\0\0\x10\0\0\0"s + kLight + kInfoNull1;
    // The zero byte stands inside a map's header, at the start of a line, in the middle of one,
    // and in a run of 5000, which is too long to be taken for a last line that ends with the
    // export's NUL.
    const std::string cases[] = {
        map,
        kLight + "\0"s + kInfoNull1,
        "{\n\"classname\" \"light\"\0junk\n}\n"s,
        std::string(5000, '\0') + "}\n",
    };
    for (const std::string& text : cases) {
        // PrintToString makes the zero bytes visible in the trace, and 20 bytes keep the case of
        // 5000 short.
        SCOPED_TRACE(testing::PrintToString(text.substr(0, 20)));
        const PurgeResult result = purge(text, "light");
        EXPECT_EQ(result.outcome, PurgeResult::Outcome::NotEntityText);
        EXPECT_EQ(readFile("entities.txt"), text);
        EXPECT_EQ(purgeFailureText(result, "entities.txt"),
                  "The file [entities.txt] is not entity text: it holds a zero byte before its "
                  "last line. It is unchanged; nothing was purged.");
    }
}

// Six purges run on one file, each for its own classname. If two of them read the same text before
// either replaced it, the later one would bring back the 200 blocks that the other had removed.
// The outcome Purged is expected from all six, so a purge has to wait for its turn here instead of
// reporting Busy.
TEST_F(PurgeClassnameTest, PurgesOfOneFileAtOnceLoseNoUpdate) {
    const std::vector<std::string> classnames = {"a", "b", "c", "d", "e", "f"};
    std::string text;
    for (int copy = 0; copy < 200; ++copy) {
        for (const auto& name : classnames) {
            text += "{\n\"classname\" \"" + name + "\"\n}\n";
        }
    }
    text += "{\n\"classname\" \"kept\"\n}\n";
    writeFile("entities.txt", text);
    // The vector has its full size before the threads start, so each thread writes its own element
    // and nothing is moved meanwhile.
    std::vector<PurgeResult> results(classnames.size());
    std::vector<std::thread> purges;
    for (std::size_t i = 0; i < classnames.size(); ++i) {
        // The index is captured by value, because the loop changes it while the thread may not
        // have started yet.
        purges.emplace_back([&, i] { results[i] = PurgeClassname("entities.txt", classnames[i]); });
    }
    for (auto& purge : purges) {
        purge.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(result.outcome, PurgeResult::Outcome::Purged);
        // The order of the purges does not matter: blocks of the other classnames are kept, so
        // each purge finds exactly its own 200.
        EXPECT_EQ(result.purged, 200);
    }
    EXPECT_EQ(readFile("entities.txt"), vantor::test::withCrLf("{\n\"classname\" \"kept\"\n}\n"));
    EXPECT_EQ(listFolder(m_dir.path()), std::vector<std::string>{"entities.txt"});
}

TEST_F(PurgeClassnameTest, WritesLinesLongerThanOneReadUnchanged) {
    // The key, the space and the quotes add 12 characters to the value, so the first three lengths
    // give lines of 2058, 2059 and 2060 characters before the line feed. A line end written
    // between two pieces of such a line would show in the comparison of the whole file.
    for (const std::size_t length : {2046u, 2047u, 2048u, 10u << 20}) {
        SCOPED_TRACE(length);
        const std::string block =
            "{\n\"message\" \"" + std::string(length, 'm') + "\"\n\"classname\" \"keep\"\n}\n";
        const PurgeResult result = purge(block + kLight, "light");
        EXPECT_EQ(result.kept, 1);
        EXPECT_EQ(readFile("entities.txt"), vantor::test::withCrLf(block));
    }
}

// An empty classname has an outcome of its own, so a caller can tell it from a purge that found
// nothing. The line feeds of kLight show that the file was not rewritten.
TEST_F(PurgeClassnameTest, AnEmptyClassnameTouchesNothing) {
    const PurgeResult result = purge(kLight, "");
    EXPECT_EQ(result.outcome, PurgeResult::Outcome::EmptyClassname);
    EXPECT_EQ(readFile("entities.txt"), kLight);
}

TEST_F(PurgeClassnameTest, AFileThatCannotBeOpenedIsReportedByName) {
    ASSERT_EQ(::mkdir("folder", 0755), 0);
    // A folder counts as NotOpened just like a missing file; the error code tells the two apart.
    const std::pair<std::string, int> cases[] = {{"missing.txt", ENOENT}, {"folder", EISDIR}};
    for (const auto& [path, code] : cases) {
        SCOPED_TRACE(path);
        const PurgeResult result = PurgeClassname(path, "light");
        EXPECT_EQ(result.outcome, PurgeResult::Outcome::NotOpened);
        EXPECT_EQ(result.error.path, path);
        EXPECT_EQ(result.error.code, code);
    }
    // The missing file must not have been created by the attempt to purge it.
    EXPECT_EQ(listFolder(m_dir.path()), std::vector<std::string>{"folder"});
}

TEST(PurgeMessageBox, ReportsPurgedClassnameAndRemainingCount) {
    PurgeResult result;
    result.outcome = PurgeResult::Outcome::Purged;
    result.purged = 3;
    result.kept = 2;
    EXPECT_EQ(purgeMessageBox(result, "light"),
              (MessageBoxText{"Purged 3 entities of classname <light>\nThere are now 2 entities.",
                              "Purging entities", MessageIcon::Information}));
}

TEST(PurgeFailureText, NamesTheFileAndWhyNothingWasPurged) {
    using Outcome = PurgeResult::Outcome;
    // The first result has no error path, yet its text names e.txt: the name comes from the second
    // argument. The system's own wording appears for NotOpened and NotWritten, and a purge that
    // succeeded gives an empty text.
    const std::pair<PurgeResult, std::string> cases[] = {
        {{Outcome::EmptyClassname, 0, 0, {}},
         "No classname was given: the entities file [e.txt] is unchanged."},
        {{Outcome::NotOpened, 0, 0, {"e.txt", ENOENT}},
         "Could not read the entities file [e.txt]: No such file or directory. Nothing was "
         "purged."},
        {{Outcome::NotWritten, 0, 0, {"e.txt", ENOSPC}},
         "Could not write the entities file [e.txt]: No space left on device. It is unchanged; "
         "nothing was purged."},
        {{Outcome::Busy, 0, 0, {"e.txt", EWOULDBLOCK}},
         "Another command is changing the entities file [e.txt]. It is unchanged; nothing was "
         "purged. Try again when it is done."},
        {{Outcome::Changed, 0, 0, {"e.txt", 0}},
         "The entities file [e.txt] was changed by another program during the purge. Nothing was "
         "purged; it keeps the other program's text. Purge again to remove the entities from "
         "it."},
        {{Outcome::Purged, 1, 1, {}}, ""},
    };
    for (const auto& [result, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(purgeFailureText(result, "e.txt"), text);
    }
}

// UndoPurge compares the file with what the purge wrote before it puts the old text back, so a
// later edit is not lost. Each outcome is checked together with the file's content.
TEST_F(PurgeClassnameTest, AnUndoPutsTheOldTextBackOnlyWhileTheFileIsWhatThePurgeWrote) {
    const std::string before = kLight + kInfoNull1;
    writeFile("entities.txt", before);
    PurgeUndo undo;
    ASSERT_EQ(PurgeClassname("entities.txt", "light", &undo).outcome, PurgeResult::Outcome::Purged);
    // The undo keeps the old text byte for byte. Its line feeds could not be worked out from the
    // file, which has CR LF after the purge.
    EXPECT_EQ(undo.replacedText, before);
    UndoPurgeResult result = UndoPurge(undo);
    EXPECT_EQ(result.outcome, UndoPurgeResult::Outcome::Restored);
    EXPECT_EQ(readFile("entities.txt"), before);
    EXPECT_EQ(undoPurgeText(result, undo),
              "Restored the entities file [entities.txt] as it was before the purge of <light>.");
    // Once restored, the file is no longer what the purge wrote.
    EXPECT_EQ(UndoPurge(undo).outcome, UndoPurgeResult::Outcome::Changed);

    // The same undo object is filled again, so from here on it describes this second purge.
    ASSERT_EQ(PurgeClassname("entities.txt", "light", &undo).outcome, PurgeResult::Outcome::Purged);
    writeFile("entities.txt", "edited since");
    result = UndoPurge(undo);
    EXPECT_EQ(result.outcome, UndoPurgeResult::Outcome::Changed);
    EXPECT_EQ(readFile("entities.txt"), "edited since");
    EXPECT_EQ(undoPurgeText(result, undo),
              "The purge of <light> was not undone: the entities file [entities.txt] has changed "
              "since it was purged.");
    // An undo that no purge has filled in names no file to restore and gives Nothing.
    EXPECT_EQ(UndoPurge(PurgeUndo{}).outcome, UndoPurgeResult::Outcome::Nothing);
    EXPECT_EQ(listFolder(m_dir.path()), std::vector<std::string>{"entities.txt"});
}

#include "entities/purge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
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
const std::string kInfoNull2 = "{\n\"origin\" \"1 2 3\"\n\"classname\" \"Info_Null\"\n}\n";
const std::string kNoClassname = "{\n\"origin\" \"1 2 3\"\n}\n";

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

TEST_F(PurgeClassnameTest, KeepsEveryBlockThatNamesAnotherClassname) {
    struct Case {
        std::string name;
        std::string text;
        std::string classname;
        int purged;
        int kept;
        std::string after;  // written with CR LF
    };
    const Case cases[] = {
        {"three of five", kLight + kInfoNull1 + kLight + kInfoNull2 + kLight, "light", 3, 2,
         kInfoNull1 + kInfoNull2},
        {"no classname line", kNoClassname + kInfoNull1, "light", 1, 1, kInfoNull1},
        {"key with a capital is no classname line", "{\n\"Classname\" \"light\"\n}\n" + kLight,
         "info_null", 1, 1, kLight},
        {"typed with capitals matches nothing", kLight + kNoClassname, "Light", 1, 1, kLight},
        {"two classnames, one of them purged",
         "{\n\"classname\" \"light\"\n\"classname\" \"info_null\"\n}\n", "light", 0, 1,
         "{\n\"classname\" \"light\"\n\"classname\" \"info_null\"\n}\n"},
        {"lines before the first brace go with the first block", "junk\n" + kLight + kInfoNull1,
         "info_null", 1, 1, "junk\n" + kLight},
        {"lines before the first brace go when it goes", "junk\n" + kLight + kInfoNull1, "light", 1,
         1, kInfoNull1},
        {"lines after the last block are dropped uncounted", kLight + "\"a\" \"b\"\n{\n",
         "info_null", 0, 1, kLight},
        {"a brace inside a block starts no new block",
         "{\n\"classname\" \"light\"\n{\n\"classname\" \"info_null\"\n}\n", "light", 0, 1,
         "{\n\"classname\" \"light\"\n{\n\"classname\" \"info_null\"\n}\n"},
        {"a closing brace ends a block that never opened", "\"classname\" \"light\"\n}\n",
         "info_null", 0, 1, "\"classname\" \"light\"\n}\n"},
        {"last block without a line feed", kInfoNull1 + "{\n\"classname\" \"light\"\n}",
         "info_null", 1, 1, "{\n\"classname\" \"light\"\n}"},
        {"CR LF read back as line feeds", vantor::test::withCrLf(kLight + kInfoNull1), "light", 1,
         1, kInfoNull1},
        {"bytes above 127 compared as they are",
         "{\n\"classname\" \"L\xC3\xA9on\"\n}\n{\n\"classname\" \"L\xC3\x89ON\"\n}\n",
         "l\xC3\xA9on", 1, 1, "{\n\"classname\" \"L\xC3\x89ON\"\n}\n"},
        {"the rest of a line after a NUL is dropped", "{\n\"classname\" \"a\"\0junk\n}\n"s, "b", 0,
         1, "{\n\"classname\" \"a\"}\n"},
        {"a NUL after the last block is lost", kLight + "\0"s, "info_null", 0, 1, kLight},
        {"empty file", "", "light", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PurgeResult result = purge(c.text, c.classname);
        EXPECT_EQ(result.outcome, PurgeResult::Outcome::Purged);
        EXPECT_EQ(result.purged, c.purged);
        EXPECT_EQ(result.kept, c.kept);
        EXPECT_EQ(readFile("entities.txt"), vantor::test::withCrLf(c.after));
    }
}

TEST_F(PurgeClassnameTest, WritesLinesLongerThanOneReadUnchanged) {
    for (const std::size_t length : {2046u, 2047u, 2048u, 10u << 20}) {
        SCOPED_TRACE(length);
        const std::string block =
            "{\n\"message\" \"" + std::string(length, 'm') + "\"\n\"classname\" \"keep\"\n}\n";
        const PurgeResult result = purge(block + kLight, "light");
        EXPECT_EQ(result.kept, 1);
        EXPECT_EQ(readFile("entities.txt"), vantor::test::withCrLf(block));
    }
}

TEST_F(PurgeClassnameTest, AnEmptyClassnameTouchesNothing) {
    const PurgeResult result = purge(kLight, "");
    EXPECT_EQ(result.outcome, PurgeResult::Outcome::EmptyClassname);
    EXPECT_EQ(readFile("entities.txt"), kLight);
}

TEST_F(PurgeClassnameTest, AFileThatCannotBeOpenedIsReportedByName) {
    ASSERT_EQ(::mkdir("folder", 0755), 0);
    const std::pair<std::string, int> cases[] = {{"missing.txt", ENOENT}, {"folder", EISDIR}};
    for (const auto& [path, code] : cases) {
        SCOPED_TRACE(path);
        const PurgeResult result = PurgeClassname(path, "light");
        EXPECT_EQ(result.outcome, PurgeResult::Outcome::NotOpened);
        EXPECT_EQ(result.error.path, path);
        EXPECT_EQ(result.error.code, code);
    }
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
    const std::pair<PurgeResult, std::string> cases[] = {
        {{Outcome::EmptyClassname, 0, 0, {}},
         "No classname was given: the entities file [e.txt] is unchanged."},
        {{Outcome::NotOpened, 0, 0, {"e.txt", ENOENT}},
         "Could not read the entities file [e.txt]: No such file or directory. Nothing was "
         "purged."},
        {{Outcome::NotWritten, 0, 0, {"e.txt", ENOSPC}},
         "Could not write the entities file [e.txt]: No space left on device. It is unchanged; "
         "nothing was purged."},
        {{Outcome::Purged, 1, 1, {}}, ""},
    };
    for (const auto& [result, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(purgeFailureText(result, "e.txt"), text);
    }
}

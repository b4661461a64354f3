// Every way the purge's write can fail leaves the entity file as it was, leaves no other file,
// and names the file in its message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "entities/purge.h"
#include "tests/faults/child_process.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::listFolder;
using test::readFile;
using test::writeFile;

namespace {

// Adds whole pairs of entities until 1 MiB is reached, so the text never ends in the middle of
// one. A pair has 58 bytes, which gives 18079 pairs and 1048582 bytes.
std::string entityText() {
    std::string text;
    while (text.size() < (1u << 20)) {
        text += "{\r\n\"classname\" \"light\"\r\n}\r\n{\r\n\"classname\" \"info_null\"\r\n}\r\n";
    }
    return text;
}

class PurgeFaultsTest : public test::ProcessStateTest {
protected:
    void SetUp() override {
        ProcessStateTest::SetUp();
        test::openToEveryone(m_dir.path());
        m_text = entityText();
    }
    // Gives 0 only if the purge ended as NotWritten and its failure text holds the path in
    // brackets, exactly as the caller passed it.
    int purgeFails(const std::string& path, test::ChildLimits limits) {
        return test::runInChild(
            [&] {
                const auto result = entities::PurgeClassname(path, "light");
                const bool named =
                    entities::purgeFailureText(result, path).find("[" + path + "]") !=
                    std::string::npos;
                return result.outcome == entities::PurgeResult::Outcome::NotWritten && named ? 0
                                                                                             : 1;
            },
            limits);
    }
    // The parent's copy, kept to compare the file with after the child has ended.
    std::string m_text;
};

}  // namespace

TEST_F(PurgeFaultsTest, AReadOnlyFolderKeepsTheEntityFile) {
    ::mkdir("ro", 0755);
    writeFile("ro/e.txt", m_text);
    ::chmod("ro", 0555);
    EXPECT_EQ(purgeFails("ro/e.txt", {.unprivileged = true}), 0);
    EXPECT_EQ(readFile("ro/e.txt"), m_text);
    EXPECT_EQ(listFolder("ro"), std::vector<std::string>{"e.txt"});
}

// The folder "." can be written but ro cannot, so the purge has to fail for the place the link
// leads to. The message must still name link.txt, and the link must not be replaced by a plain
// file.
TEST_F(PurgeFaultsTest, AFileReachedThroughALinkIntoAReadOnlyFolderIsKept) {
    ::mkdir("ro", 0755);
    writeFile("ro/e.txt", m_text);
    ::chmod("ro", 0555);
    ::symlink("ro/e.txt", "link.txt");
    EXPECT_EQ(purgeFails("link.txt", {.unprivileged = true}), 0);
    EXPECT_EQ(readFile("ro/e.txt"), m_text);
    EXPECT_EQ(listFolder("."), (std::vector<std::string>{"link.txt", "ro"}));
}

TEST_F(PurgeFaultsTest, AWriteThatFailsMidwayKeepsTheEntityFile) {
    writeFile("e.txt", m_text);
    // Stops the write at the first byte, early on and well into the text. Without the lights 31 of
    // every 58 bytes remain, about 560000, so even the largest limit, 307200, is too small.
    for (const long limit : {0L, 4096L, 300L * 1024}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(purgeFails("e.txt", {.fileSizeLimit = limit}), 0);
        // Also what lets the next limit start from the same file, as it is written once before the
        // loop.
        EXPECT_EQ(readFile("e.txt"), m_text);
        EXPECT_EQ(listFolder("."), std::vector<std::string>{"e.txt"});
    }
}

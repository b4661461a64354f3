// Every way the rebuild's write can fail, or be cut short, leaves the original and the file at
// the new path either as they were or complete, and leaves no temporary or working file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "bsp/rebuild.h"
#include "tests/faults/child_process.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::listFolder;
using test::readFile;
using test::writeFile;

namespace {

// Each test starts with map.bsp and e.txt as the only files in its folder. The tests compare whole
// folder listings, so anything more that set-up or a rebuild leaves there shows up as a failure.
class RebuildFaultsTest : public test::ProcessStateTest {
protected:
    void SetUp() override {
        ProcessStateTest::SetUp();
        // The children run as unprivileged must be able to reach and write the folder, or their
        // rebuilds would fail for a reason no test here means.
        test::openToEveryone(m_dir.path());
        test::TestBspWriter map(59, 33);
        for (int i = 0; i < 33; ++i) {
            // Lump i holds i * 50000 bytes of one letter, so lump 0 is empty and lump 32 holds
            // 1,600,000 times 'g'.
            map.lump(i, std::string(static_cast<std::size_t>(i) * 50000,
                                    static_cast<char>('a' + i % 26)));
        }
        // Lump 29 is set a second time, to a tiny entity text. The other lumps add up to
        // 24,950,000 bytes, which keeps a rebuild busy long enough to be interrupted.
        map.lump(29, "{\n}\n").writeTo("map.bsp");
        m_original = readFile("map.bsp");
        writeFile("e.txt", "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n");
    }
    // Returns 0 only if the rebuild did not finish and the last status message names the new path;
    // a silent failure gives 1 just as a success does. It runs in a child so that the limits do
    // not stay on the test process.
    int rebuildFails(const std::string& newPath, test::ChildLimits limits) {
        return test::runInChild(
            [&] {
                StatusLog status;
                const auto outcome = bsp::RebuildBspWithEntities(
                    {"e.txt", "map.bsp", newPath, test::vantorLayout()}, status);
                return !outcome.finished && status.last().find(newPath) != std::string::npos ? 0
                                                                                             : 1;
            },
            limits);
    }
    void expectOriginalUnchanged() { EXPECT_EQ(readFile("map.bsp"), m_original); }
    std::string m_original;
};

}  // namespace

TEST_F(RebuildFaultsTest, AReadOnlyFolderKeepsTheOldNewMap) {
    ::mkdir("ro", 0755);
    writeFile("ro/new.bsp", "previous");
    ::chmod("ro", 0555);
    // Root is not bound by the folder's mode 0555, so the child has to run unprivileged for the
    // write to be refused.
    EXPECT_EQ(rebuildFails("ro/new.bsp", {.unprivileged = true}), 0);
    EXPECT_EQ(readFile("ro/new.bsp"), "previous");
    EXPECT_EQ(listFolder("ro"), std::vector<std::string>{"new.bsp"});
    expectOriginalUnchanged();
}

TEST_F(RebuildFaultsTest, ATargetThatCannotBeReplacedIsRefused) {
    ::mkdir("folder.bsp", 0755);
    // One target is a folder and the other a device, neither of which a rename of a finished file
    // may take the place of.
    for (const std::string& target : {std::string("folder.bsp"), std::string("/dev/full")}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(rebuildFails(target, {}), 0);
    }
    EXPECT_EQ(listFolder("."), (std::vector<std::string>{"e.txt", "folder.bsp", "map.bsp"}));
    expectOriginalUnchanged();
}

TEST_F(RebuildFaultsTest, AWriteThatFailsMidwayKeepsTheOldNewMap) {
    writeFile("new.bsp", "previous");
    // The new map is larger than 24.9 million bytes, so even the limit of 20 MiB (20,971,520
    // bytes) is hit: once almost at the start, once early and once late in the write.
    for (const long limit : {4096L, 1L << 20, 20L << 20}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(rebuildFails("new.bsp", {.fileSizeLimit = limit}), 0);
        EXPECT_EQ(readFile("new.bsp"), "previous");
        EXPECT_EQ(listFolder("."), (std::vector<std::string>{"e.txt", "map.bsp", "new.bsp"}));
    }
    expectOriginalUnchanged();
}

TEST_F(RebuildFaultsTest, AKilledRebuildLeavesTheOldFileNothingOrTheWholeNewFile) {
    // The complete result, made once without interruption.
    StatusLog status;
    ASSERT_TRUE(
        bsp::RebuildBspWithEntities({"e.txt", "map.bsp", "whole.bsp", test::vantorLayout()}, status)
            .finished);
    const std::string whole = readFile("whole.bsp");
    ::unlink("whole.bsp");

    // The fixed seed repeats the same delays on each run, though where a kill lands still depends
    // on the machine.
    std::mt19937 random(42);
    int killedMidway = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // Even rounds start with an old file and odd rounds with none, 15 of each.
        const bool hadOldFile = round % 2 == 0;
        if (hadOldFile) {
            writeFile("new.bsp", "previous");
        } else {
            ::unlink("new.bsp");
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, so it never runs the fixture's clean-up on the folder it
        // shares with the parent.
        if (child == 0) {
            StatusLog childStatus;
            bsp::RebuildBspWithEntities({"e.txt", "map.bsp", "new.bsp", test::vantorLayout()},
                                        childStatus);
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(random() % 30000));
        ::kill(child, SIGKILL);
        int waitStatus = 0;
        ::waitpid(child, &waitStatus, 0);
        // A round counts only if the signal ended the child; a child that reached _exit first has
        // simply finished its rebuild.
        killedMidway += WIFSIGNALED(waitStatus) ? 1 : 0;

        const std::string now = test::fileExists("new.bsp") ? readFile("new.bsp") : std::string();
        // In odd rounds the file must be absent, not merely read as empty, so a created but empty
        // new.bsp fails the check.
        const bool asBefore = hadOldFile ? now == "previous" : !test::fileExists("new.bsp");
        EXPECT_TRUE(asBefore || now == whole) << "new.bsp holds " << now.size() << " bytes";
        // The one leftover a kill can make: between the moment the finished file gets its name
        // and the rename, the whole new map under its hidden name, beside new.bsp as it was.
        std::vector<std::string> files = listFolder(".");
        const auto leftover = std::find_if(files.begin(), files.end(), [](const std::string& f) {
            return f.rfind(".new.bsp.vantor-unfinished-", 0) == 0;
        });
        if (leftover != files.end()) {
            EXPECT_EQ(leftover->size(), std::string(".new.bsp.vantor-unfinished-XXXXXX").size());
            // A leftover means the rename has not happened, so new.bsp must still be in its
            // earlier state.
            EXPECT_TRUE(asBefore);
            EXPECT_TRUE(readFile(*leftover) == whole) << *leftover << " is not the whole new map";
            ::unlink(leftover->c_str());
            // With the leftover gone from disk and list, the listing below can be exact and the
            // next round starts without it.
            files.erase(leftover);
        }
        EXPECT_TRUE(files == (std::vector<std::string>{"e.txt", "map.bsp", "new.bsp"}) ||
                    files == (std::vector<std::string>{"e.txt", "map.bsp"}))
            << ::testing::PrintToString(files);
    }
    // Without at least one child killed in time, the rounds would have proved nothing about
    // interruption.
    EXPECT_GT(killedMidway, 0);
    expectOriginalUnchanged();
}

/*
 * Tests what a purge does to the file on disk: its permissions, symbolic links, failed writes and
 * locking. A case writes entity text into a fresh TempDir, purges the classname light, and then
 * looks at the file and, where a temporary file could be left, at the folder listing. The two
 * failure cases run the purge in a forked child through notWrittenCodeInChild, because given-up
 * root rights and a lowered hard limit would otherwise stay with the test process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/file.h>
#include <cerrno>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "entities/purge.h"
#include "tests/support/temp_dir.h"

using vantor::entities::PurgeClassname;
using vantor::entities::PurgeResult;
using vantor::test::listFolder;
using vantor::test::readFile;
using vantor::test::TempDir;
using vantor::test::writeFile;

namespace {

const std::string kText =
    "{\r\n\"classname\" \"light\"\r\n}\r\n{\r\n\"classname\" \"info_null\"\r\n}\r\n";

unsigned modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Runs a purge in a child process whose limits are set by limit, and returns the error code of
// its outcome, or -1 when it did not end as NotWritten. Limits work the same for root.
int notWrittenCodeInChild(const std::function<void()>& limit, const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        limit();
        const PurgeResult result = PurgeClassname(path, "light");
        // A failed gtest check in the child would not reach the parent, so the verdict travels as
        // the exit status; 255 stands for an outcome other than NotWritten or an error that names
        // another path.
        const bool notWritten =
            result.outcome == PurgeResult::Outcome::NotWritten && result.error.path == path;
        ::_exit(notWritten ? result.error.code : 255);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace

TEST(PurgeSafety, TheReplacedFileKeepsItsPermissions) {
    TempDir dir;
    writeFile(dir.file("e.txt"), kText);
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement that
    // did not take over the old mode would show.
    ASSERT_EQ(::chmod(dir.file("e.txt").c_str(), 0640), 0);
    EXPECT_EQ(PurgeClassname(dir.file("e.txt"), "light").outcome, PurgeResult::Outcome::Purged);
    EXPECT_EQ(modeOf(dir.file("e.txt")), 0640u);
}

TEST(PurgeSafety, ASymbolicLinkIsWrittenThrough) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("real").c_str(), 0755), 0);
    writeFile(dir.file("real/e.txt"), kText);
    ASSERT_EQ(::symlink("real/e.txt", dir.file("link.txt").c_str()), 0);
    EXPECT_EQ(PurgeClassname(dir.file("link.txt"), "light").outcome, PurgeResult::Outcome::Purged);
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and could not tell a link from a
    // regular file put in its place.
    ASSERT_EQ(::lstat(dir.file("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(dir.file("real/e.txt")), "{\r\n\"classname\" \"info_null\"\r\n}\r\n");
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"link.txt", "real"}));
    EXPECT_EQ(listFolder(dir.file("real")), std::vector<std::string>{"e.txt"});
}

TEST(PurgeSafety, AReadOnlyFolderMeansTheFileStaysAsItWas) {
    TempDir dir;
    // The child must still be able to pass through this folder once it has given up root.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("ro").c_str(), 0755), 0);
    writeFile(dir.file("ro/e.txt"), kText);
    ASSERT_EQ(::chmod(dir.file("ro").c_str(), 0555), 0);
    // The file can be read, but no file can be made beside it; root ignores the folder's mode,
    // so the purge runs as an ordinary user.
    const auto unprivileged = [] {
        // The group goes first, because a process that has given up root may no longer change it.
        // Status 254 is not EACCES, so a failed drop fails the test.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(254);
        }
    };
    EXPECT_EQ(notWrittenCodeInChild(unprivileged, dir.file("ro/e.txt")), EACCES);
    EXPECT_EQ(readFile(dir.file("ro/e.txt")), kText);
    EXPECT_EQ(listFolder(dir.file("ro")), std::vector<std::string>{"e.txt"});
}

TEST(PurgeSafety, AWriteThatFailsMidwayLeavesTheFileAndNoTemporaryFile) {
    TempDir dir;
    std::string text;
    while (text.size() < (2u << 20)) {
        text += "{\r\n\"classname\" \"info_null\"\r\n\"origin\" \"1 2 3\"\r\n}\r\n";
    }
    writeFile(dir.file("e.txt"), text);
    // With SIGXFSZ ignored, a write past the limit returns EFBIG instead of killing the child. The
    // text is at least 2 MiB, 32 times the limit of 65536 bytes.
    const auto smallFiles = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            65536, 65536
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    EXPECT_EQ(notWrittenCodeInChild(smallFiles, dir.file("e.txt")), EFBIG);
    EXPECT_EQ(readFile(dir.file("e.txt")), text);
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"e.txt"});
}

TEST(PurgeSafety, AFileWrittenInPlaceWhileThePurgeWaitsForTheLockIsReadWhole) {
    TempDir dir;
    const std::string path = dir.file("e.txt");
    writeFile(path, kText);
    // Another command holds the lock while a program that takes none appends an entity.
    const int holder = ::open(path.c_str(), O_RDONLY);
    // A flock lock belongs to the open file description, so it also holds off a purge in this same
    // process that opens the file for itself.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::thread other([&] {
        ::usleep(100'000);
        // The append must come before the unlock. A purge that had read the file before it got the
        // lock would miss the target entity and keep 1 entity instead of 2.
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        const std::string more = "{\r\n\"classname\" \"target\"\r\n}\r\n";
        EXPECT_EQ(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
        ::close(fd);
        ::flock(holder, LOCK_UN);
    });
    const PurgeResult result = PurgeClassname(path, "light");
    other.join();
    ::close(holder);
    EXPECT_EQ(result.outcome, PurgeResult::Outcome::Purged);
    EXPECT_EQ(result.kept, 2);
    EXPECT_EQ(readFile(path),
              "{\r\n\"classname\" \"info_null\"\r\n}\r\n{\r\n\"classname\" \"target\"\r\n}\r\n");
}

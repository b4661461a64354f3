#include "fileio/safe_replacement.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "fileio/file_identity.h"
#include "tests/support/temp_dir.h"

using vantor::fileio::SafeReplacement;
using vantor::test::listFolder;
using vantor::test::readFile;
using vantor::test::TempDir;
using vantor::test::writeFile;

namespace {
unsigned modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

bool replaceWith(const std::string& target, const std::string& bytes) {
    SafeReplacement out;
    return out.begin(target) && out.write(bytes.data(), bytes.size()) && out.commit();
}
}  // namespace

TEST(SafeReplacement, CreatesANewFileAndLeavesNothingElse) {
    TempDir dir;
    ASSERT_TRUE(replaceWith(dir.file("new.bsp"), "abc"));
    EXPECT_EQ(readFile(dir.file("new.bsp")), "abc");
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"new.bsp"});
}

TEST(SafeReplacement, ReplacedFileKeepsItsPermissions) {
    TempDir dir;
    writeFile(dir.file("map.txt"), "old");
    ::chmod(dir.file("map.txt").c_str(), 0640);
    ASSERT_TRUE(replaceWith(dir.file("map.txt"), "new"));
    EXPECT_EQ(readFile(dir.file("map.txt")), "new");
    EXPECT_EQ(modeOf(dir.file("map.txt")), 0640u);
}

TEST(SafeReplacement, WritesThroughASymbolicLink) {
    TempDir dir;
    ::mkdir(dir.file("real").c_str(), 0755);
    writeFile(dir.file("real/e.txt"), "old");
    ASSERT_EQ(::symlink("real/e.txt", dir.file("link.txt").c_str()), 0);
    ASSERT_TRUE(replaceWith(dir.file("link.txt"), "new"));
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(dir.file("real/e.txt")), "new");
    EXPECT_EQ(listFolder(dir.file("real")), std::vector<std::string>{"e.txt"});
}

TEST(SafeReplacement, AbandonedReplacementLeavesTheTargetAsItWas) {
    TempDir dir;
    writeFile(dir.file("t.txt"), "keep");
    {
        SafeReplacement out;
        ASSERT_TRUE(out.begin(dir.file("t.txt")));
        out.write("gone", 4);
    }
    EXPECT_EQ(readFile(dir.file("t.txt")), "keep");
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"t.txt"});
}

TEST(SafeReplacement, RefusesTargetsThatCannotBeReplaced) {
    TempDir dir;
    writeFile(dir.file("file"), "x");
    ::mkdir(dir.file("folder").c_str(), 0755);
    for (const std::string& target : std::vector<std::string>{
             dir.file("missing/x.bsp"), dir.file("file/x.bsp"), dir.file("folder"), "/dev/null"}) {
        SCOPED_TRACE(target);
        SafeReplacement out;
        EXPECT_FALSE(out.begin(target));
        EXPECT_TRUE(out.failed());
        EXPECT_EQ(out.error().path, target);
    }
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"file", "folder"}));
}

TEST(SafeReplacement, AWriteThatFailsMidwayLeavesTheTargetAndNoTemporaryFile) {
    TempDir dir;
    writeFile(dir.file("t.bsp"), "original");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file size limit makes the kernel refuse the write past 64 KiB.
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            65536, 65536
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 1;
        {
            SafeReplacement out;
            const std::string big(4 << 20, 'x');
            const bool ok =
                out.begin(dir.file("t.bsp")) && out.write(big.data(), big.size()) && out.commit();
            code = ok ? 1 : (out.error().code == EFBIG ? 0 : 2);
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(dir.file("t.bsp")), "original");
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"t.bsp"});
}

TEST(FileIdentity, TellsTwoSpellingsOfOneFileApart) {
    TempDir dir;
    writeFile(dir.file("a.bsp"), "x");
    writeFile(dir.file("b.bsp"), "x");
    ::mkdir(dir.file("sub").c_str(), 0755);
    ::symlink("a.bsp", dir.file("link.bsp").c_str());
    ::link(dir.file("a.bsp").c_str(), dir.file("hard.bsp").c_str());
    using vantor::fileio::isSameFile;
    EXPECT_TRUE(isSameFile(dir.file("a.bsp"), dir.path() + "/./a.bsp"));
    EXPECT_TRUE(isSameFile(dir.file("a.bsp"), dir.path() + "/sub/../a.bsp"));
    EXPECT_TRUE(isSameFile(dir.file("a.bsp"), dir.file("link.bsp")));
    EXPECT_TRUE(isSameFile(dir.file("a.bsp"), dir.file("hard.bsp")));
    EXPECT_FALSE(isSameFile(dir.file("a.bsp"), dir.file("b.bsp")));
    EXPECT_FALSE(isSameFile(dir.file("a.bsp"), dir.file("missing.bsp")));
}

/*
 * Exercises replacing a file through a temporary one: begin() settles the target, write() fills
 * the temporary file and commit() puts it in place, while destruction without a commit drops it.
 * Most tests then check three things: the target's content, its metadata and a folder listing that
 * shows no temporary file. Hooks shared by the whole process force the rarer ways of naming the
 * file. Tests that need signals, limits or another user run in a child process, whose exit code
 * carries the result back.
 */
#include "fileio/safe_replacement.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fileio/file_identity.h"
#include "fileio/replacement_commit.h"
#include "tests/faults/child_process.h"
#include "tests/support/temp_dir.h"

using vantor::fileio::identityOf;
using vantor::fileio::replacementTestHooks;
using vantor::fileio::SafeReplacement;
using vantor::test::listFolder;
using vantor::test::readFile;
using vantor::test::TempDir;
using vantor::test::writeFile;

namespace {
// The mask keeps the permission, set-ID and sticky bits and drops the file type. A failed stat
// leaves the zeroed structure, so a missing file gives mode 0.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The first step that fails ends the chain, and the object then goes out of scope without a
// commit, which must leave the target alone.
bool replaceWith(const std::string& target, const std::string& bytes) {
    SafeReplacement out;
    return out.begin(target) && out.write(bytes.data(), bytes.size()) && out.commit();
}

// The three ways the temporary file comes to be: unnamed and linked at the end, named from the
// start (no unnamed files), and unnamed but copied to a named file because linking is refused.
enum class Way { Unnamed, Named, CopiedAfterLinkFails };
constexpr Way kWays[] = {Way::Unnamed, Way::Named, Way::CopiedAfterLinkFails};

const char* nameOf(Way way) {
    return way == Way::Unnamed ? "unnamed" : way == Way::Named ? "named" : "copied";
}

// Sets the test hooks for one way, and clears them when it goes.
class WayOfReplacing {
public:
    // The hooks are shared state, so only one object of this class should live at a time. The
    // given link errors come first; EPERM is filled in only for the copying way with an empty
    // list.
    explicit WayOfReplacing(Way way, std::vector<int> linkErrors = {}) {
        auto& hooks = replacementTestHooks();
        hooks.namedTemporaryFiles = way == Way::Named;
        hooks.linkErrors = std::move(linkErrors);
        if (way == Way::CopiedAfterLinkFails && hooks.linkErrors.empty()) {
            hooks.linkErrors = {EPERM};
        }
    }
    // Resets every hook, so a test that stops early at a failed ASSERT does not pass its settings
    // on to the next one.
    ~WayOfReplacing() { replacementTestHooks() = {}; }
    // A copy would clear the hooks when it goes, while the first object still relies on them.
    WayOfReplacing(const WayOfReplacing&) = delete;
    WayOfReplacing& operator=(const WayOfReplacing&) = delete;
};

struct stat statOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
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
    // The link's text is relative to the folder of the link, not to the current folder, so
    // resolving it must start from there.
    ASSERT_EQ(::symlink("real/e.txt", dir.file("link.txt").c_str()), 0);
    ASSERT_TRUE(replaceWith(dir.file("link.txt"), "new"));
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and could not tell whether the link had
    // been replaced by a regular file.
    ASSERT_EQ(::lstat(dir.file("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(dir.file("real/e.txt")), "new");
    EXPECT_EQ(listFolder(dir.file("real")), std::vector<std::string>{"e.txt"});
}

TEST(SafeReplacement, AbandonedReplacementLeavesTheTargetAsItWas) {
    TempDir dir;
    writeFile(dir.file("t.txt"), "keep");
    {
        // The scope ends without commit(), so the destructor alone has to discard the bytes
        // already written.
        SafeReplacement out;
        ASSERT_TRUE(out.begin(dir.file("t.txt")));
        ASSERT_TRUE(out.write("gone", 4));
    }
    EXPECT_EQ(readFile(dir.file("t.txt")), "keep");
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"t.txt"});
}

TEST(SafeReplacement, RefusesTargetsThatCannotBeReplaced) {
    TempDir dir;
    writeFile(dir.file("file"), "x");
    ::mkdir(dir.file("folder").c_str(), 0755);
    // The four targets have a missing parent, a parent that is a file, a folder in their place and
    // a device. All must be refused in begin(), before any write, with the path as the caller gave
    // it.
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
    // The limit is set in a child because it holds for the whole process, and a lowered hard limit
    // cannot be raised again without privilege.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file size limit makes the kernel refuse the write past 64 KiB.
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, the write past the limit returns EFBIG; by default the signal
        // would end the child before the error could be handled.
        struct rlimit limit {
            65536, 65536
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child ends with 0 for the expected EFBIG, 1 if the replacement went through and 2
        // for any other error. The inner scope matters: _exit runs no destructors, so the
        // replacement must be destroyed before it.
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

// Two paths are the same file when they lead to one file on disk, whether by dots, a symbolic link
// or a hard link. Equal content is not enough, as b.bsp shows, and a missing file is the same as
// nothing.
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

TEST(SafeReplacement, EveryWayKeepsModeContentAndLeavesNothingElse) {
    for (const Way way : kWays) {
        SCOPED_TRACE(nameOf(way));
        const WayOfReplacing hooks(way);
        TempDir dir;
        writeFile(dir.file("map.txt"), "old");
        ::chmod(dir.file("map.txt").c_str(), 0640);
        // The 3 MiB are compared in full, so a copy that stopped after its first part would be
        // noticed.
        const std::string big(3 << 20, 'n');
        ASSERT_TRUE(replaceWith(dir.file("map.txt"), big));
        EXPECT_EQ(readFile(dir.file("map.txt")), big);
        EXPECT_EQ(modeOf(dir.file("map.txt")), 0640u);
        EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"map.txt"});
    }
}

TEST(SafeReplacement, ANewFileGetsTheModeTheUmaskGives) {
    // A new file starts from 0666, and 0666 without the bits of 027 is 0640. The umask belongs to
    // the whole process, hence the restore at the end.
    const mode_t saved = ::umask(027);
    for (const Way way : kWays) {
        SCOPED_TRACE(nameOf(way));
        const WayOfReplacing hooks(way);
        TempDir dir;
        ASSERT_TRUE(replaceWith(dir.file("new.txt"), "x"));
        EXPECT_EQ(modeOf(dir.file("new.txt")), 0640u);
    }
    ::umask(saved);
}

TEST(SafeReplacement, KeepsOwnerAndGroup) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another owner";
    }
    for (const Way way : kWays) {
        SCOPED_TRACE(nameOf(way));
        const WayOfReplacing hooks(way);
        TempDir dir;
        writeFile(dir.file("t.txt"), "old");
        // Any owner and group other than root's would do, since a file that root newly creates
        // would normally belong to root.
        ASSERT_EQ(::chown(dir.file("t.txt").c_str(), 65534, 65534), 0);
        // Set-group-ID survives only if the mode is set after the owner.
        ASSERT_EQ(::chmod(dir.file("t.txt").c_str(), 02640), 0);
        ASSERT_TRUE(replaceWith(dir.file("t.txt"), "new"));
        const struct stat st = statOf(dir.file("t.txt"));
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
        EXPECT_EQ(st.st_mode & 07777, 02640u);
    }
}

TEST(SafeReplacement, KeepsExtendedAttributes) {
    for (const Way way : kWays) {
        SCOPED_TRACE(nameOf(way));
        const WayOfReplacing hooks(way);
        TempDir dir;
        const std::string target = dir.file("t.txt");
        writeFile(target, "old");
        // Only a file system without such attributes excuses the test; any other error fails it.
        if (::setxattr(target.c_str(), "user.vantor_test", "kept", 4, 0) != 0) {
            ASSERT_EQ(errno, ENOTSUP);
            GTEST_SKIP() << "no user attributes on this file system";
        }
        ASSERT_TRUE(replaceWith(target, "new"));
        char value[16] = {};
        ASSERT_EQ(::getxattr(target.c_str(), "user.vantor_test", value, sizeof value), 4);
        // The attribute is stored as 4 bytes without a terminating zero, so the string is built
        // with its length.
        EXPECT_EQ(std::string(value, 4), "kept");
        EXPECT_EQ(readFile(target), "new");
    }
}

// The folder would allow the rename; the file's own permission must count.
TEST(SafeReplacement, RefusesAnExistingFileTheUserCannotWrite) {
    TempDir dir;
    // The child must be able to create files here, or the refusal of ro.txt could come from the
    // folder.
    vantor::test::openToEveryone(dir.path());
    writeFile(dir.file("ro.txt"), "old");
    writeFile(dir.file("rw.txt"), "old");
    ::chmod(dir.file("ro.txt").c_str(), 0444);
    // As root, the folder and files go to the user the child becomes (fails harmlessly if not).
    for (const std::string& path : {dir.path(), dir.file("ro.txt"), dir.file("rw.txt")}) {
        [[maybe_unused]] const int ignored = ::chown(path.c_str(), 65534, 65534);
    }
    // Root may write a file of mode 0444, so the child gives up its privileges. It returns 1 if
    // ro.txt is not refused in the expected way and 2 if rw.txt cannot be replaced.
    const int result = vantor::test::runInChild(
        [&] {
            SafeReplacement out;
            // The refusal has to come from begin(), so that the user learns of it before any work
            // is done.
            if (out.begin(dir.file("ro.txt")) || out.error().code != EACCES ||
                out.error().path != dir.file("ro.txt") ||
                out.error().describe().find("Permission denied") == std::string::npos) {
                return 1;
            }
            // The same user may replace a file it can write, so the refusal is the file's own.
            return replaceWith(dir.file("rw.txt"), "new") ? 0 : 2;
        },
        {.unprivileged = true});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(dir.file("ro.txt")), "old");
    EXPECT_EQ(readFile(dir.file("rw.txt")), "new");
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"ro.txt", "rw.txt"}));
}

TEST(SafeReplacement, ALoopOfLinksFailsAndWritesNothing) {
    TempDir dir;
    ::symlink("self", dir.file("self").c_str());
    ::symlink("pong", dir.file("ping").c_str());
    ::symlink("ping", dir.file("pong").c_str());
    // One link points to itself and two point to each other. Both kinds must end in ELOOP rather
    // than an endless search, and the error names the link the caller gave.
    for (const std::string& target : {dir.file("self"), dir.file("ping")}) {
        SCOPED_TRACE(target);
        SafeReplacement out;
        EXPECT_FALSE(out.begin(target));
        EXPECT_EQ(out.error().code, ELOOP);
        EXPECT_EQ(out.error().path, target);
    }
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"ping", "pong", "self"}));
    // The failed begin() must not have put a regular file in the link's place.
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file("self").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(SafeReplacement, ALongChainOfLinksIsNoLoop) {
    TempDir dir;
    writeFile(dir.file("real"), "old");
    std::string next = "real";
    // l0 points to real and each later link to the one before, so l39 leads there through 40
    // links, the most that Linux follows in one lookup. A limit set lower than the system's would
    // refuse a path that can be opened.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "l" + std::to_string(i);
        ASSERT_EQ(::symlink(next.c_str(), dir.file(name).c_str()), 0);
        next = name;
    }
    ASSERT_TRUE(replaceWith(dir.file(next), "new"));
    EXPECT_EQ(readFile(dir.file("real")), "new");
}

TEST(SafeReplacement, TellsTheIdentityOfTheFileItWillReplace) {
    TempDir dir;
    writeFile(dir.file("real.txt"), "old");
    writeFile(dir.file("other.txt"), "other");
    ::symlink("real.txt", dir.file("link.txt").c_str());
    const auto real = identityOf(dir.file("real.txt"));
    {
        SafeReplacement out;
        ASSERT_TRUE(out.begin(dir.file("link.txt")));
        // The identity is that of the file behind the link, which lets a caller compare it with
        // the files it reads.
        EXPECT_EQ(out.targetIdentity(), real);
        // A link swapped in after begin() changes neither the answer nor what is replaced.
        ::unlink(dir.file("link.txt").c_str());
        ::symlink("other.txt", dir.file("link.txt").c_str());
        // The target is settled once, in begin(). Looking the link up again at commit would
        // replace other.txt.
        EXPECT_EQ(out.targetIdentity(), real);
        ASSERT_TRUE(out.write("new", 3) && out.commit());
    }
    EXPECT_EQ(readFile(dir.file("real.txt")), "new");
    EXPECT_EQ(readFile(dir.file("other.txt")), "other");

    SafeReplacement fresh;
    ASSERT_TRUE(fresh.begin(dir.file("new.txt")));
    // A target that does not exist yet has no identity, and that is not an error.
    EXPECT_EQ(fresh.targetIdentity(), std::nullopt);
}

TEST(SafeReplacement, NamingTheUnnamedFileRetriesClashesAndFallsBackOnOtherFailures) {
    struct Case {
        const char* what;
        // The errors that successive attempts to link the unnamed file meet, in order; after the
        // last one, linking works normally.
        std::vector<int> linkErrors;
        int error;  // 0 for success
    };
    // EEXIST asks for another name, while the other errors lead to a named copy. The 100 clashes
    // show that the retries are bounded: commit() gives up and reports EEXIST instead of trying
    // for ever.
    const std::vector<Case> cases = {
        {"a clash, then a free name", {EEXIST}, 0},
        {"a clash, then no links at all", {EEXIST, EOPNOTSUPP}, 0},
        {"no /proc links", {ENOENT}, 0},
        {"nothing but clashes", std::vector<int>(100, EEXIST), EEXIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WayOfReplacing hooks(Way::Unnamed, c.linkErrors);
        TempDir dir;
        writeFile(dir.file("t.txt"), "old");
        SafeReplacement out;
        ASSERT_TRUE(out.begin(dir.file("t.txt")));
        ASSERT_TRUE(out.write("new", 3));
        EXPECT_EQ(out.commit(), c.error == 0);
        EXPECT_EQ(out.error().code, c.error);
        EXPECT_EQ(readFile(dir.file("t.txt")), c.error == 0 ? "new" : "old");
        // The object still exists here, so commit() itself must have removed any named file,
        // without help from the destructor.
        EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"t.txt"});
    }
}

TEST(SafeReplacement, AFailedFallbackReportsWhyLinkingFailed) {
    TempDir dir;
    vantor::test::openToEveryone(dir.path());
    writeFile(dir.file("t.txt"), "old");
    // The child has to own the folder to change its mode later on.
    for (const std::string& path : {dir.path(), dir.file("t.txt")}) {
        [[maybe_unused]] const int ignored = ::chown(path.c_str(), 65534, 65534);
    }
    const int result = vantor::test::runInChild(
        [&] {
            const WayOfReplacing hooks(Way::Unnamed, {EPERM});
            SafeReplacement out;
            if (!out.begin(dir.file("t.txt")) || !out.write("new", 3)) {
                return 1;
            }
            // The named copy cannot be created in a folder that became read-only.
            ::chmod(dir.path().c_str(), 0555);
            // Creating the named copy fails too, for lack of write permission, but the error must
            // stay the EPERM of the link, which is the first cause. Exit code 1 means the set-up
            // failed, 2 that commit() gave the wrong outcome.
            return !out.commit() && out.error().code == EPERM && !out.replaced() ? 0 : 2;
        },
        {.unprivileged = true});
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(dir.file("t.txt")), "old");
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"t.txt"});
}

// A named temporary file outlives its process, so it has to be removed while the signal is
// handled. An unnamed one would vanish by itself, which is why the test forces the named way.
TEST(SafeReplacement, ASignalRemovesTheNamedTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        writeFile(dir.file("t.bsp"), "old");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const WayOfReplacing hooks(Way::Named);
            SafeReplacement out;
            // Two entries in the folder, the target and the temporary file, prove that there is
            // something to remove when the signal comes. Exit code 3 means this was not reached, 4
            // that the child survived the signal.
            const std::string big(3 << 20, 'x');
            if (!out.begin(dir.file("t.bsp")) || !out.write(big.data(), big.size()) ||
                listFolder(dir.path()).size() != 2) {
                ::_exit(3);
            }
            ::raise(signal);
            ::_exit(4);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child must still die of the signal, not exit normally, so that whoever started it
        // can tell that it was interrupted.
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(readFile(dir.file("t.bsp")), "old");
        EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"t.bsp"});
    }
}

TEST(SafeReplacement, ASignalAmongThreadsMakingTemporaryFilesLeavesNone) {
    // As apply -j does: several threads make and drop named temporary files while the signal
    // comes, in whichever thread the system picks.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Where the signal falls differs from run to run, so each signal gets ten tries.
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE("signal " + std::to_string(signal) + ", round " + std::to_string(round));
            TempDir dir;
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const WayOfReplacing hooks(Way::Named);
                std::atomic<int> made{0};
                // Each thread has a target of its own and loops without end; detaching them is
                // enough, as only the signal stops the child.
                for (int t = 0; t < 8; ++t) {
                    std::thread([&made, target = dir.file("t" + std::to_string(t) + ".txt")] {
                        for (int n = 0;; ++n) {
                            SafeReplacement out;
                            // One replacement in four is committed and the others are dropped, so
                            // the signal can meet a rename as well as a removal.
                            if (out.begin(target) && out.write("x", 1) && n % 4 == 0) {
                                [[maybe_unused]] const bool ok = out.commit();
                            }
                            ++made;
                        }
                    }).detach();
                }
                // After 200 replacements the threads are well under way, so the signal does not
                // arrive before there is work to interrupt.
                while (made < 200) {
                    std::this_thread::yield();
                }
                ::kill(::getpid(), signal);
                // The main thread must not return, since that would end the child with an exit
                // status instead of the signal.
                for (;;) {
                    ::pause();
                }
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
            EXPECT_EQ(WTERMSIG(status), signal);
            // The targets themselves may or may not exist by now, so only the names of temporary
            // files are looked for.
            for (const std::string& name : listFolder(dir.path())) {
                EXPECT_EQ(name.find(".vantor-unfinished-"), std::string::npos) << name;
            }
        }
    }
}

TEST(SafeReplacement, ALinkAtTheTargetIsRefusedOrRenamedOverWhenLinksAreNotFollowed) {
    TempDir dir;
    writeFile(dir.file("victim.txt"), "precious");
    ASSERT_EQ(::symlink("victim.txt", dir.file("out.txt").c_str()), 0);
    SafeReplacement refused;
    // With TargetLink::Refuse, a link at the target is an error instead of a path to follow, and
    // it has a code of its own to tell it from other failures.
    EXPECT_FALSE(refused.begin(dir.file("out.txt"), vantor::fileio::TargetLock::Take,
                               vantor::fileio::TargetLink::Refuse));
    EXPECT_EQ(refused.error().code, vantor::fileio::kSymbolicLink);

    // A link planted after the check is itself replaced, not written through.
    ASSERT_EQ(::unlink(dir.file("out.txt").c_str()), 0);
    // This time nothing is at the target when begin() looks, so the check passes.
    SafeReplacement out;
    ASSERT_TRUE(out.begin(dir.file("out.txt"), vantor::fileio::TargetLock::Take,
                          vantor::fileio::TargetLink::Refuse));
    ASSERT_EQ(::symlink("victim.txt", dir.file("out.txt").c_str()), 0);
    ASSERT_TRUE(out.write("new", 3));
    // A rename replaces the link itself and never follows it. Had the bytes gone through the link,
    // victim.txt would now hold "new".
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(readFile(dir.file("victim.txt")), "precious");
    EXPECT_EQ(readFile(dir.file("out.txt")), "new");
}

TEST(CommitReplacement, TellsEachOutcomeAndLeavesNoTemporaryFile) {
    using vantor::fileio::ChangeOutcome;
    struct Case {
        const char* name;
        // Passed to commitReplacement as the caller's word on its own writes. The write in the
        // test succeeds in every case, so false alone must be enough to prevent the replacement.
        bool writesSucceed;
        bool otherProgramWrites;
        ChangeOutcome outcome;
        std::string content;
    };
    const Case cases[] = {
        {"replaced", true, false, ChangeOutcome::Done, "new text"},
        {"a write failed", false, false, ChangeOutcome::Failed, "old text"},
        {"another program wrote it meanwhile", true, true, ChangeOutcome::ChangedByAnother,
         "other program's text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("e.txt");
        writeFile(path, "old text");
        // The stamp records the file as it was before the work began; commitReplacement compares
        // it with the file at the end to notice another writer.
        const auto stamp = vantor::fileio::stampOf(path);
        ASSERT_TRUE(stamp);
        SafeReplacement out;
        ASSERT_TRUE(out.begin(path));
        ASSERT_TRUE(out.write("new text", 8));
        if (c.otherProgramWrites) {
            // The other text has 20 bytes against the 8 of the old one, so the change does not
            // show in the time alone.
            writeFile(path, "other program's text");
        }
        const vantor::fileio::ChangeResult result =
            vantor::fileio::commitReplacement(out, c.writesSucceed, stamp);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.replaced(), c.outcome == ChangeOutcome::Done);
        EXPECT_EQ(readFile(path), c.content);
        EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"e.txt"});
        if (result.replaced()) {
            // The stamp in the result describes the file just put in place, so a caller can use it
            // as the starting point for its next change.
            EXPECT_EQ(vantor::fileio::stampOf(path), result.written);
        }
    }
}

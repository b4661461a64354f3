// Another writer of the same file never loses its change while a command says it succeeded:
// every command that replaces a file holds the file's lock until the rename, and a command that
// read the file checks, after the flush and right before the rename, that nobody wrote it since.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bsp/rebuild.h"
#include "entities/purge.h"
#include "fileio/file_lock.h"
#include "fileio/safe_replacement.h"
#include "tests/cli/command_run.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::listFolder;
using test::readFile;
using test::writeFile;

namespace {

// Holds one light and one other entity, so taking out the lights changes the text but does not
// empty it.
const std::string kText =
    "{\r\n\"classname\" \"light\"\r\n}\r\n{\r\n\"classname\" \"info_null\"\r\n}\r\n";
// Names the class light, which both kText and the map from writeMap contain.
const std::string kRules = "filter:\n{ \"classname\" \"light\" }\n";

// Puts the entity text in lump 29 with other lumps on both sides. The closing zero byte is added
// as a std::string of length 1, because a zero inside a plain literal would end the text there.
void writeMap(const std::string& path) {
    test::TestBspWriter(59, 33)
        .lump(0, "planes")
        .lump(29, "{\n\"classname\" \"light\"\n}\n{\n\"classname\" \"info_null\"\n}\n" +
                      std::string(1, '\0'))
        .lump(30, "lump after")
        .writeTo(path);
}

// Other takes in every remaining result, so an unforeseen failure matches neither Done nor Changed
// and fails the test.
enum class Ended { Done, Changed, Other };

// GoogleTest finds this by argument-dependent lookup and prints the word instead of the raw bytes
// of the value. It has to stay in the namespace of Ended for that.
void PrintTo(Ended ended, std::ostream* out) {
    *out << (ended == Ended::Done      ? "done"
             : ended == Ended::Changed ? "changed meanwhile"
                                       : "other");
}

// One command that replaces a file: what it replaces, how its files are made, and how it ran.
struct Writer {
    const char* name;
    std::string target;
    std::function<void()> setUp;
    std::function<Ended()> run;
    // False for the rebuild, which reads e.txt and dm.bsp but replaces new.bsp; the test of
    // changes during the flush skips such a writer.
    bool readsTheTarget;  // it read the file it replaces, so a change of it must be seen
};

// The undo entry keeps a reference to the argument, so the PurgeUndo has to outlive the returned
// list. Its set-up fills the undo by a real purge, and its run then takes that purge back. Both
// tests therefore declare the undo before they ask for the writers.
std::vector<Writer> writers(entities::PurgeUndo& undo) {
    const auto purge = [] {
        const auto result = entities::PurgeClassname("e.txt", "light");
        return result.outcome == entities::PurgeResult::Outcome::Purged    ? Ended::Done
               : result.outcome == entities::PurgeResult::Outcome::Changed ? Ended::Changed
                                                                           : Ended::Other;
    };
    const auto apply = [](const std::string& input) {
        // Copies input, since the returned function runs long after the parameter is gone.
        return [input] {
            const test::CommandRun run = test::runTool({"apply", "rules.txt", input, "--in-place"});
            if (run.status == 0) {
                return Ended::Done;
            }
            // The exit status alone cannot tell a refused change from another failure, so the
            // message decides; both streams are searched for it.
            return (run.out + run.err).find("changed by another program") != std::string::npos
                       ? Ended::Changed
                       : Ended::Other;
        };
    };
    return {
        {"the purge", "e.txt", [] { writeFile("e.txt", kText); }, purge, true},
        {"the purge's undo", "e.txt",
         [&undo] {
             writeFile("e.txt", kText);
             entities::PurgeClassname("e.txt", "light", &undo);
         },
         [&undo] {
             const auto outcome = entities::UndoPurge(undo).outcome;
             return outcome == entities::UndoPurgeResult::Outcome::Restored  ? Ended::Done
                    : outcome == entities::UndoPurgeResult::Outcome::Changed ? Ended::Changed
                                                                             : Ended::Other;
         },
         true},
        {"apply to a text in place", "e.txt",
         [] {
             writeFile("rules.txt", kRules);
             writeFile("e.txt", kText);
         },
         apply("e.txt"), true},
        {"apply to a map in place", "dm.bsp",
         [] {
             writeFile("rules.txt", kRules);
             writeMap("dm.bsp");
         },
         apply("dm.bsp"), true},
        {"a rebuild over an earlier new map", "new.bsp",
         [] {
             writeMap("dm.bsp");
             writeFile("e.txt", kText);
             writeFile("new.bsp", "previous");
         },
         [] {
             StatusLog status;
             return bsp::RebuildBspWithEntities(
                        {"e.txt", "dm.bsp", "new.bsp", test::vantorLayout()}, status)
                            .finished
                        ? Ended::Done
                        : Ended::Other;
         },
         false},
    };
}

// Runs action once, when the writer's new file has been flushed, just before its last check.
class DuringTheFlush {
public:
    // The hook is global and captures this, so one object at a time may live, and it must not
    // move; copying is deleted below. Create it after the writer's set-up, or a replacement made
    // there would use up the single action.
    explicit DuringTheFlush(std::function<void()> action) {
        fileio::replacementTestHooks().afterFlush = [this, action = std::move(action)] {
            if (!m_done) {
                // Set before the call, so a replacement made inside the action would not start the
                // action again.
                m_done = true;
                action();
            }
        };
    }
    // Clears all the hooks, so that no later replacement calls into an object that is gone.
    ~DuringTheFlush() { fileio::replacementTestHooks() = {}; }
    DuringTheFlush(const DuringTheFlush&) = delete;
    DuringTheFlush& operator=(const DuringTheFlush&) = delete;

private:
    bool m_done = false;
};

class OtherWritersTest : public test::ProcessStateTest {};

}  // namespace

// The other program strikes in the last gap, after the new file is flushed and before the rename.
// The writer then has to give up, leave the other's content in place and remove its own new file.
// Both kinds of change count: one alters the same file, the other puts a different file under the
// name.
TEST_F(OtherWritersTest, AChangeMadeDuringTheFlushIsKeptAndTheWriterSaysSo) {
    // Two programs that take no lock: an editor that saves in place, one that saves by rename.
    struct Other {
        const char* name;
        std::function<void(const std::string&)> write;
    };
    const std::vector<Other> others = {
        {"writes in place",
         [](const std::string& path) {
             // Opened without O_CREAT, so a missing target fails here instead of being made anew.
             // An ASSERT leaves only this lambda; the writer still runs on.
             const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::write(fd, "theirs", 6), 6);
             ::close(fd);
         }},
        {"replaces by rename",
         [](const std::string& path) {
             writeFile("their.tmp", "theirs");
             ASSERT_EQ(std::rename("their.tmp", path.c_str()), 0);
         }},
    };
    entities::PurgeUndo undo;
    for (const Writer& writer : writers(undo)) {
        if (!writer.readsTheTarget) {
            continue;
        }
        for (const Other& other : others) {
            SCOPED_TRACE(std::string(writer.name) + ", while another program " + other.name);
            writer.setUp();
            // Listed after the set-up, whose files differ from writer to writer. The rename uses
            // up their.tmp, so even then the folder must end up with the same names.
            const auto before = listFolder(".");
            // Filled inside the hook with what the target holds right after the other's change.
            // Had the hook not run, it would stay empty and the comparison below would fail.
            std::string theirs;
            {
                const DuringTheFlush flush([&] {
                    other.write(writer.target);
                    theirs = readFile(writer.target);
                });
                EXPECT_EQ(writer.run(), Ended::Changed);
            }
            EXPECT_EQ(readFile(writer.target), theirs);
            EXPECT_EQ(listFolder("."), before);
        }
    }
}

// Tries to take the target's lock from inside the hook, while the writer is between flush and
// rename. The rebuild is included here: it need not notice changes of new.bsp, but it must still
// lock it.
TEST_F(OtherWritersTest, EveryWriterHoldsTheLockUntilTheRename) {
    entities::PurgeUndo undo;
    for (const Writer& writer : writers(undo)) {
        SCOPED_TRACE(writer.name);
        writer.setUp();
        // Stays without a value if the hook never runs, and that does not equal Busy, so a writer
        // that skips the flush hook cannot pass unnoticed.
        std::optional<fileio::ChangeLock> other;
        {
            const DuringTheFlush flush([&] {
                std::optional<fileio::InputFile> file;
                fileio::FileStamp stamp;
                fileio::IoError error;
                // Waits zero milliseconds, because the holder is the very writer that called this
                // hook and cannot let go before it returns. The try comes from the holder's own
                // process, so the lock has to shut out a second opening there too.
                other = fileio::lockForChange(writer.target, file, stamp, error,
                                              std::chrono::milliseconds(0));
            });
            EXPECT_EQ(writer.run(), Ended::Done);
        }
        EXPECT_EQ(other, fileio::ChangeLock::Busy);
    }
}

// Every way the export's write can fail leaves the entity file as it was, leaves no other file,
// and names the file in its message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "bsp/export_entities.h"
#include "tests/faults/child_process.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::listFolder;
using test::readFile;
using test::writeFile;

namespace {

// The parent process prepares the files and inspects them afterwards, while the export itself runs
// in a child, so dropped rights and size limits never reach the test program.
class ExportFaultsTest : public test::ProcessStateTest {
protected:
    void SetUp() override {
        ProcessStateTest::SetUp();
        test::openToEveryone(m_dir.path());
        // The lump of 1 MiB is four times the 256 KiB that the midway test allows, so that write
        // has to break off.
        test::TestBspWriter(59, 33).lump(29, std::string(1 << 20, '\n')).writeTo("map.bsp");
    }
    // Exports in a child and returns 0 when the outcome failed with a message naming target.
    int exportFails(const std::string& target, test::ChildLimits limits) {
        // The child's memory is its own, so the verdict can come back only as the exit result. A
        // child that crashes gives -1, which fails the comparison with 0 as well.
        return test::runInChild(
            [&] {
                StatusLog status;
                const auto outcome =
                    bsp::ExportEntityLump("map.bsp", target, test::vantorLayout(), status);
                return !outcome.written &&
                               status.last().find("[" + target + "]") != std::string::npos
                           ? 0
                           : 1;
            },
            limits);
    }
};

}  // namespace

TEST_F(ExportFaultsTest, AReadOnlyFolderKeepsTheOldEntityFile) {
    ::mkdir("ro", 0755);
    // Written before the chmod, because afterwards an ordinary user could create nothing in the
    // folder.
    writeFile("ro/entities.txt", "old text");
    ::chmod("ro", 0555);
    EXPECT_EQ(exportFails("ro/entities.txt", {.unprivileged = true}), 0);
    EXPECT_EQ(readFile("ro/entities.txt"), "old text");
    EXPECT_EQ(listFolder("ro"), std::vector<std::string>{"entities.txt"});
}

TEST_F(ExportFaultsTest, ATargetThatCannotBeReplacedIsRefused) {
    ::mkdir("folder.txt", 0755);
    // Neither is a regular file: one is a directory, the other a device that refuses every write
    // for lack of space.
    for (const std::string& target : {std::string("folder.txt"), std::string("/dev/full")}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(exportFails(target, {}), 0);
    }
    EXPECT_EQ(listFolder("."), (std::vector<std::string>{"folder.txt", "map.bsp"}));
    // The directory must still be there and must not have received a stray file.
    EXPECT_EQ(listFolder("folder.txt"), std::vector<std::string>{});
}

TEST_F(ExportFaultsTest, AWriteThatFailsMidwayKeepsTheOldEntityFile) {
    writeFile("entities.txt", "old text");
    EXPECT_EQ(exportFails("entities.txt", {.fileSizeLimit = 256 * 1024}), 0);
    EXPECT_EQ(readFile("entities.txt"), "old text");
    EXPECT_EQ(listFolder("."), (std::vector<std::string>{"entities.txt", "map.bsp"}));
}

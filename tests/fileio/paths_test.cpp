/*
 * Checks how a path is split into folder, prefix and base name, and how a whole file is read under
 * a size limit, with the error code for each refusal.
 */
#include "fileio/paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/temp_dir.h"

using namespace vantor::fileio;
using vantor::test::TempDir;
using vantor::test::writeFile;

TEST(Paths, SplitAPathIntoItsFolderAndItsName) {
    struct Case {
        std::string path, folder, prefix, base;
    };
    // The prefix keeps its final slash and is empty for a bare name, whose folder is still ".". In
    // "out/" the slash ends the folder, yet the base name is "out", not empty.
    const Case cases[] = {
        {"e.txt", ".", "", "e.txt"},
        {"/e.txt", "/", "/", "e.txt"},
        {"maps/dm.bsp", "maps", "maps/", "dm.bsp"},
        {"/a/b/c", "/a/b", "/a/b/", "c"},
        {"out/", "out", "out/", "out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(folderOf(c.path), c.folder);
        EXPECT_EQ(folderPrefixOf(c.path), c.prefix);
        EXPECT_EQ(baseNameOf(c.path), c.base);
    }
}

TEST(ReadWholeFile, ReadsToTheEndAndRefusesWhatIsLargerThanAsked) {
    TempDir dir;
    const std::string text(200 * 1024, 'x');
    writeFile(dir.file("f"), text);
    IoError error;
    // The text is 204,800 bytes, so it fits under 1 MiB and exceeds 1000.
    EXPECT_EQ(readWholeFile(dir.file("f"), 1 << 20, error), text);
    EXPECT_FALSE(readWholeFile(dir.file("f"), 1000, error));
    EXPECT_EQ(error.code, EFBIG);
    EXPECT_FALSE(readWholeFile(dir.file("missing"), 1000, error));
    EXPECT_EQ(error.code, ENOENT);
    // The system's files tell no size; they are read to their end all the same.
    const auto mounts = readWholeFile("/proc/self/mountinfo", 1 << 20, error);
    ASSERT_TRUE(mounts);
    EXPECT_FALSE(mounts->empty());
}

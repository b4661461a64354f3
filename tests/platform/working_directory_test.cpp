/*
 * Checks that a WorkingDirectoryKeeper restores the working directory at the end of its scope,
 * even when the path is long.
 */
#include "platform/working_directory.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace vantor::platform {
namespace {

class WorkingDirectoryTest : public test::ProcessStateTest {};

TEST_F(WorkingDirectoryTest, KeeperGoesBackEvenToAFolderLongerThan260Bytes) {
    std::string deep = m_dir.path();
    // Each round adds 41 bytes and makes one folder, since mkdir does not create missing parents.
    while (deep.size() < 400) {
        deep += "/" + std::string(40, 'd');
        ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
    }
    ASSERT_EQ(::chdir(deep.c_str()), 0);
    {
        const WorkingDirectoryKeeper keeper;
        ASSERT_EQ(::chdir("/"), 0);
    }
    EXPECT_EQ(currentWorkingDirectory(), deep);
}

}  // namespace
}  // namespace vantor::platform

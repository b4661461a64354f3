// The desktop entry and the MIME type of maps, as `cmake --install` puts them, so that a file
// manager offers the editor for a map and hands it the file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace vantor::test {
namespace {

// Installs the window's resources alone (no program needs building) under prefix.
int installResources(const std::string& prefix) {
    const std::string command = std::string("'") + VANTOR_CMAKE_COMMAND +
                                "' -DCMAKE_INSTALL_PREFIX='" + prefix + "' -P '" +
                                VANTOR_RESOURCES_INSTALL_SCRIPT + "' > /dev/null";
    return std::system(command.c_str());
}

TEST(DesktopEntryTest, TheInstalledEntryTakesAFileAndDeclaresTheMapsMimeType) {
    TempDir prefix;
    ASSERT_EQ(installResources(prefix.path()), 0);
    const std::string entry = readFile(prefix.file("share/applications/vantor-bsp-editor.desktop"));
    EXPECT_NE(entry.find("\nExec=vantor-bsp-editor %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-vantor-bsp;\n"), std::string::npos) << entry;

    const std::string package = prefix.file("share/mime/packages/vantor-bsp-editor.xml");
    ASSERT_TRUE(fileExists(package));
    if (std::system("command -v update-mime-database > /dev/null") != 0) {
        GTEST_SKIP() << "no update-mime-database to read the MIME package with";
    }
    // The database that the desktop builds from the package knows both spellings of the suffix.
    const std::string mime = prefix.file("share/mime");
    // A scratch database need not be synced to disk, which takes seconds.
    const std::string update =
        "PKGSYSTEM_ENABLE_FSYNC=0 update-mime-database '" + mime + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(update.c_str()), 0);
    const std::string globs = readFile(mime + "/globs2");
    EXPECT_NE(globs.find(":application/x-vantor-bsp:*.bsp"), std::string::npos) << globs;
    EXPECT_NE(globs.find(":application/x-vantor-bsp:*.BSP"), std::string::npos) << globs;
}

}  // namespace
}  // namespace vantor::test

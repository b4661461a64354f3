/*
 * Checks the rules that work on names alone: which member names are unsafe, which navigation file
 * belongs to a map, and how a text such as archive.pk3:member is split. No archive is opened; the
 * inputs are plain strings, and the paths under /no/such are not meant to exist.
 */
#include "archive/member_names.h"
#include "archive/archive_path.h"

#include <gtest/gtest.h>

namespace vantor::archive {
namespace {

TEST(MemberNames, NamesThatWouldLeaveTheirFolderAreUnsafe) {
    const struct {
        const char* name;
        bool unsafe;
    } cases[] = {
        {"maps/dm1.bsp", false},
        {"maps/..dm1.bsp", false},
        {"a/b../c", false},
        {"../dm1.bsp", true},
        {"maps/../../x", true},
        {"maps/..", true},
        {"maps\\..\\x", true},
        {"/etc/passwd", true},
        {"\\x", true},
        {"C:/x.bsp", true},
        {"", true},
    };
    // Only a whole ".." component counts, so "a/b../c" passes while "maps/.." does not.
    // Backslashes separate components just as slashes do.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isUnsafeMemberName(c.name), c.unsafe);
    }
}

TEST(MemberNames, AMapFindsItsNavigationFileWhateverTheExtensionsCase) {
    const std::vector<std::string> names = {"maps/dm1.bsp", "maps/DM1.aas", "maps/dm1.AAS",
                                            "maps/dm2.BSP", "maps/dm3.bsp", "maps/dm3.aas.txt"};
    // Only the extension's case is ignored: maps/DM1.aas comes earlier in the list but differs in
    // its stem, so it is passed over.
    EXPECT_EQ(navigationMemberFor("maps/dm1.bsp", names), "maps/dm1.AAS");
    EXPECT_EQ(navigationMemberFor("maps/dm2.BSP", names), std::nullopt);
    EXPECT_EQ(navigationMemberFor("maps/dm3.bsp", names), std::nullopt);
    EXPECT_TRUE(isMapMemberName("maps/dm2.BSP"));
    // A trailing slash marks a folder, and a bare extension has no map name before it.
    EXPECT_FALSE(isMapMemberName("maps/x.bsp/"));
    EXPECT_FALSE(isMapMemberName(".bsp"));
}

TEST(ArchivePath, AMemberIsNamedAfterTheArchivesExtensionUnlessTheWholeTextIsAFile) {
    auto split = splitMemberPath("/no/such/Pak0.PK3:maps/dm1.bsp");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->archive, "/no/such/Pak0.PK3");
    EXPECT_EQ(split->member, "maps/dm1.bsp");
    EXPECT_FALSE(splitMemberPath("/no/such/map.bsp"));
    // An archive with no colon and member after it is not split.
    EXPECT_FALSE(splitMemberPath("/no/such/a.pk3"));
    EXPECT_FALSE(splitMemberPath("/"));
    EXPECT_TRUE(isArchivePath("x.Pk3"));
    EXPECT_FALSE(isArchivePath(".pk3x"));
}

}  // namespace
}  // namespace vantor::archive

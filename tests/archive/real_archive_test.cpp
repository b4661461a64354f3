/*
 * Checks the archive code against a real installed map pack, which is looked up at a fixed path.
 * One test unpacks each map with its navigation file and compares the checksum worked out from the
 * map with the one the navigation header holds. The other writes a map back into a copy of the
 * pack and compares the archive before and after, as the libzip fixture reads it. Both skip when
 * the pack is not installed.
 */
#include <sys/mman.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "archive/pk3_archive.h"
#include "bsp/map_checksum.h"
#include "bsp/navigation_file.h"
#include "tests/archive/zip_fixture.h"
#include "tests/support/temp_dir.h"

namespace vantor::archive {
namespace {

const char* const kPack = "/usr/share/games/openarena/baseoa/z_oacmp-volume1-v3.pk3";
constexpr std::int64_t kMapLimit = std::int64_t{1} << 31;

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave the helper and the test would run on.
#define SKIP_WITHOUT_PACK()                                                                  \
    if (!std::filesystem::exists(kPack)) {                                                   \
        GTEST_SKIP() << kPack << " is missing: install the Debian package openarena-oacmp1"; \
    }

// A failure is recorded with its text first. The std::get below then throws
// std::bad_variant_access, which ends the test, so no caller goes on with a file that was not
// unpacked.
fileio::InputFile unpacked(const Pk3Archive& archive, const std::string& name) {
    auto file = archive.unpack(name, kMapLimit);
    if (auto* failure = std::get_if<ArchiveFailure>(&file)) {
        ADD_FAILURE() << archiveFailureText(*failure);
    }
    return std::move(std::get<fileio::InputFile>(file));
}

TEST(RealArchive, EveryMapOfThePackCarriesTheChecksumItsNavigationFileHolds) {
    SKIP_WITHOUT_PACK();
    auto opened = Pk3Archive::open(kPack);
    ASSERT_TRUE(std::holds_alternative<Pk3Archive>(opened))
        << archiveFailureText(std::get<ArchiveFailure>(opened));
    const Pk3Archive& archive = std::get<Pk3Archive>(opened);
    // The exact count keeps the loop from passing on an empty or shortened list.
    ASSERT_EQ(archive.mapNames().size(), 13u);
    for (const std::string& map : archive.mapNames()) {
        SCOPED_TRACE(map);
        const auto navigation = archive.navigationFor(map);
        ASSERT_TRUE(navigation);
        fileio::IoError error;
        const auto checksum = bsp::mapChecksumOf(unpacked(archive, map), error);
        ASSERT_TRUE(checksum) << error.describe();
        bsp::NavigationHeader header;
        bsp::NavigationHead head;
        ASSERT_EQ(bsp::readNavigationHeader(unpacked(archive, *navigation), header, head),
                  std::nullopt);
        EXPECT_EQ(header.mapChecksum, *checksum);
    }
}

TEST(RealArchive, AMapReplacedInsideItsOwnPackLeavesEveryOtherMemberAsStored) {
    SKIP_WITHOUT_PACK();
    test::TempDir dir;
    const std::string copy = dir.file("z_oacmp-volume1-v3.pk3");
    std::filesystem::copy_file(kPack, copy);
    const test::StoredArchive before = test::readStored(copy);

    auto opened = Pk3Archive::open(copy, OpenFor::Change);
    ASSERT_TRUE(std::holds_alternative<Pk3Archive>(opened));
    Pk3Archive& archive = std::get<Pk3Archive>(opened);
    const fileio::InputFile map = unpacked(archive, "maps/oacmpdm1.bsp");
    EXPECT_EQ(archive.writeWith({{"maps/oacmpdm1.bsp", &map}}), std::nullopt);

    // The same bytes written anew: every member is as it was, the map's time aside.
    const test::StoredArchive after = test::readStored(copy);
    // Has to stop the test on a mismatch, since the loop indexes both lists by the same position.
    ASSERT_EQ(after.members.size(), before.members.size());
    for (std::size_t i = 0; i < before.members.size(); ++i) {
        SCOPED_TRACE(before.members[i].name);
        test::StoredMember expected = before.members[i];
        // Packing the same content again need not give the same stream, so time and packed bytes
        // are taken from the result. Name, comment, method, CRC and size must still match.
        if (expected.name == "maps/oacmpdm1.bsp") {
            expected.mtime = after.members[i].mtime;
            expected.packed = after.members[i].packed;
        }
        EXPECT_EQ(after.members[i], expected);
    }
    EXPECT_EQ(after.comment, before.comment);
}

}  // namespace
}  // namespace vantor::archive

/*
 * Checks how an archive is listed and unpacked, and which damaged or misleading ones are refused.
 * Tests write a zip with the fixture and, for the bad cases, alter its bytes and write it back.
 * Some faults must already stop Pk3Archive::open, which openFailure expects; others concern a
 * single member and must let the archive open but stop unpack, which unpackFailure expects. Both
 * helpers return the failure so that the test can check its cause.
 */
#include "archive/pk3_archive.h"

#include <gtest/gtest.h>

#include "tests/archive/zip_fixture.h"
#include "tests/support/temp_dir.h"

namespace vantor::archive {
namespace {

using test::TempDir;
using test::ZipFixtureMember;
using Cause = ArchiveFailure::Cause;

// 2^40 bytes, above every size claimed in these tests, so a refusal under this limit has another
// reason than TooLarge.
constexpr std::int64_t kNoLimit = std::int64_t{1} << 40;

std::string contentOf(const fileio::InputFile& file) {
    std::string bytes(static_cast<std::size_t>(file.size()), '\0');
    EXPECT_EQ(file.readAt(bytes.data(), bytes.size(), 0), file.size());
    return bytes;
}

ArchiveFailure openFailure(const std::string& path) {
    auto opened = Pk3Archive::open(path);
    EXPECT_TRUE(std::holds_alternative<ArchiveFailure>(opened)) << path;
    // When the archive opens after all, the failed expectation is recorded and an empty failure
    // returned, so the test goes on instead of throwing.
    return std::holds_alternative<ArchiveFailure>(opened) ? std::get<ArchiveFailure>(opened)
                                                          : ArchiveFailure{};
}

ArchiveFailure unpackFailure(const std::string& path, const std::string& member,
                             std::int64_t limit = kNoLimit) {
    auto opened = Pk3Archive::open(path);
    if (!std::holds_alternative<Pk3Archive>(opened)) {
        // The archive itself must open here; a patch that is already caught by open would fail the
        // test at this point.
        ADD_FAILURE() << archiveFailureText(std::get<ArchiveFailure>(opened));
        return {};
    }
    auto unpacked = std::get<Pk3Archive>(opened).unpack(member, limit);
    EXPECT_TRUE(std::holds_alternative<ArchiveFailure>(unpacked)) << member;
    return std::holds_alternative<ArchiveFailure>(unpacked) ? std::get<ArchiveFailure>(unpacked)
                                                            : ArchiveFailure{};
}

// Every copy of the 32-bit field at `field` bytes into each header with signature `signature`.
void patchHeaders(std::string& zip, const std::string& signature, std::size_t field,
                  std::uint32_t value) {
    // The search goes by signature alone, so the members' stored or packed bytes must not contain
    // it, and the field must lie inside the file.
    for (auto at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 1)) {
        for (int i = 0; i < 4; ++i) {
            // Zip numbers are little-endian: 1000 is 0x3E8 and is written as E8 03 00 00.
            zip[at + field + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
        }
    }
}
const std::string kLocalHeader("PK\x03\x04", 4);
const std::string kCentralHeader("PK\x01\x02", 4);

TEST(Pk3Archive, ListsMembersInOrderAndUnpacksStoredAndDeflatedOnesIntoMemory) {
    TempDir dir;
    const std::string map(5000, 'm');
    test::writeZip(dir.file("a.pk3"), {{"maps/", ""},
                                       {"maps/dm1.bsp", map, true},
                                       {"maps/dm1.aas", "nav", false},
                                       {"scripts/x.shader", "shader", true}});
    auto opened = Pk3Archive::open(dir.file("a.pk3"));
    ASSERT_TRUE(std::holds_alternative<Pk3Archive>(opened));
    const Pk3Archive& archive = std::get<Pk3Archive>(opened);
    ASSERT_EQ(archive.members().size(), 4u);
    // The trailing slash in "maps/" makes the member a folder.
    EXPECT_TRUE(archive.members()[0].folder);
    EXPECT_EQ(archive.members()[1].size, 5000);
    EXPECT_LT(archive.members()[1].packedSize, 5000);
    EXPECT_EQ(archive.mapNames(), std::vector<std::string>{"maps/dm1.bsp"});
    EXPECT_EQ(archive.navigationFor("maps/dm1.bsp"), "maps/dm1.aas");

    for (const auto& [name, bytes] : {std::pair{"maps/dm1.bsp", map}, {"maps/dm1.aas", "nav"}}) {
        auto unpacked = archive.unpack(name, kNoLimit);
        ASSERT_TRUE(std::holds_alternative<fileio::InputFile>(unpacked)) << name;
        EXPECT_EQ(contentOf(std::get<fileio::InputFile>(unpacked)), bytes);
        // An unpacked file is named archive:member, the form splitMemberPath takes apart.
        EXPECT_EQ(std::get<fileio::InputFile>(unpacked).path(), dir.file("a.pk3") + ":" + name);
    }
    // A folder that is listed and a name that is not listed are told apart by their causes.
    EXPECT_EQ(std::get<ArchiveFailure>(archive.unpack("maps/", kNoLimit)).cause, Cause::NotAFile);
    EXPECT_EQ(std::get<ArchiveFailure>(archive.unpack("maps/none.bsp", kNoLimit)).cause,
              Cause::NoSuchMember);
}

TEST(Pk3Archive, RefusesArchivesThatAreNotZipsOrWhoseDirectoryDoesNotHoldTogether) {
    TempDir dir;
    test::writeZip(dir.file("good.pk3"), {{"maps/dm1.bsp", std::string(3000, 'x')}});
    const std::string good = test::readFile(dir.file("good.pk3"));

    test::writeFile(dir.file("text.pk3"), "not an archive at all, just some text");
    EXPECT_EQ(openFailure(dir.file("text.pk3")).cause, Cause::NotAnArchive);

    // The central directory says the member starts elsewhere than its local header does.
    std::string moved = good;
    // Offset 42 of a central header holds the position of the local header. The only member starts
    // at 0, and 7 points into the middle of its header.
    patchHeaders(moved, kCentralHeader, 42, 7);
    test::writeFile(dir.file("moved.pk3"), moved);
    // Which cause is given is left open; what counts is that the file could be read and was still
    // refused.
    EXPECT_NE(openFailure(dir.file("moved.pk3")).cause, Cause::Unopened);

    // Cut inside the central directory.
    test::writeFile(dir.file("cut.pk3"), good.substr(0, good.size() - 30));
    // The end record takes 22 bytes when there is no archive comment, so losing 30 also removes 8
    // bytes of the central entry.
    EXPECT_NE(openFailure(dir.file("cut.pk3")).cause, Cause::Unopened);

    test::writeZip(dir.file("twice.pk3"), {{"maps/a.bsp", "1"}, {"maps/b.bsp", "2"}});
    std::string twice = test::readFile(dir.file("twice.pk3"));
    for (auto at = twice.find("maps/b.bsp"); at != std::string::npos;
         at = twice.find("maps/b.bsp", at + 1)) {
        // Character 5 is the letter after "maps/". Renaming b to a in both headers gives two
        // members called maps/a.bsp; the length stays the same, so all offsets still hold.
        twice[at + 5] = 'a';
    }
    test::writeFile(dir.file("twice.pk3"), twice);
    EXPECT_EQ(openFailure(dir.file("twice.pk3")).cause, Cause::Damaged);

    EXPECT_EQ(openFailure(dir.file("missing.pk3")).cause, Cause::Unopened);
    const ArchiveFailure failure = openFailure(dir.file("text.pk3"));
    EXPECT_EQ(archiveFailureText(failure).find("The archive [" + dir.file("text.pk3") + "]"), 0u);
}

TEST(Pk3Archive, RefusesAnArchiveWithANameThatClimbsOutOfItsFolder) {
    TempDir dir;
    for (const char* name : {"../../evil.bsp", "/tmp/evil.bsp"}) {
        SCOPED_TRACE(name);
        // A harmless member stands first, to show that one bad name is enough to refuse the whole
        // archive on opening.
        test::writeZip(dir.file("evil.pk3"), {{"maps/dm1.bsp", "x"}, {name, "y"}});
        const ArchiveFailure failure = openFailure(dir.file("evil.pk3"));
        EXPECT_EQ(failure.cause, Cause::UnsafeName);
        EXPECT_EQ(failure.member, name);
    }
}

TEST(Pk3Archive, AMemberWhoseSizeLiesOrThatWouldUnpackTooFarIsRefused) {
    TempDir dir;
    const std::string zeros(4 << 20, '\0');
    test::writeZip(dir.file("bomb.pk3"), {{"maps/dm1.bsp", zeros, true}});
    const std::string bomb = test::readFile(dir.file("bomb.pk3"));

    // Honest about its size, but more than the caller takes.
    ArchiveFailure tooLarge = unpackFailure(dir.file("bomb.pk3"), "maps/dm1.bsp", 1 << 20);
    // The claimed 4 MiB is true but exceeds the 1 MiB limit passed in, and the failure carries the
    // size so that it can be reported.
    EXPECT_EQ(tooLarge.cause, Cause::TooLarge);
    EXPECT_EQ(tooLarge.size, 4 << 20);

    // Claims less than it holds: unpacking stops one byte past the claim.
    std::string less = bomb;
    // Offset 22 in the local header and 24 in the central one both hold the unpacked size. They
    // are changed together so that the headers agree and only the content contradicts them.
    patchHeaders(less, kLocalHeader, 22, 1000);
    patchHeaders(less, kCentralHeader, 24, 1000);
    test::writeFile(dir.file("less.pk3"), less);
    EXPECT_EQ(unpackFailure(dir.file("less.pk3"), "maps/dm1.bsp").cause, Cause::SizeLies);

    // Claims more than it holds.
    test::writeZip(dir.file("small.pk3"), {{"maps/dm1.bsp", std::string(3000, 'q'), true}});
    std::string more = test::readFile(dir.file("small.pk3"));
    patchHeaders(more, kLocalHeader, 22, 3001);
    patchHeaders(more, kCentralHeader, 24, 3001);
    test::writeFile(dir.file("more.pk3"), more);
    EXPECT_EQ(unpackFailure(dir.file("more.pk3"), "maps/dm1.bsp").cause, Cause::SizeLies);

    // Claims more than packing could ever give: refused before anything is unpacked.
    std::string huge = bomb;
    // Deflate yields at most about 1032 bytes per packed byte, so a claim of 4026531840 would need
    // nearly 4 MB of packed data, while 4 MiB of zeros pack to a few kilobytes.
    patchHeaders(huge, kLocalHeader, 22, 0xF0000000u);
    patchHeaders(huge, kCentralHeader, 24, 0xF0000000u);
    test::writeFile(dir.file("huge.pk3"), huge);
    EXPECT_EQ(unpackFailure(dir.file("huge.pk3"), "maps/dm1.bsp").cause, Cause::SizeLies);

    test::writeZip(dir.file("stored.pk3"), {{"maps/dm1.bsp", "0123456789", false}});
    std::string stored = test::readFile(dir.file("stored.pk3"));
    // A stored member is as long unpacked as packed, so a claim of 11 contradicts the packed size,
    // which stays 10.
    patchHeaders(stored, kLocalHeader, 22, 11);
    patchHeaders(stored, kCentralHeader, 24, 11);
    test::writeFile(dir.file("stored.pk3"), stored);
    EXPECT_EQ(unpackFailure(dir.file("stored.pk3"), "maps/dm1.bsp").cause, Cause::SizeLies);
}

TEST(Pk3Archive, AMemberWhoseBytesDoNotMatchTheirCheckSumIsRefused) {
    TempDir dir;
    test::writeZip(dir.file("a.pk3"), {{"maps/dm1.bsp", "0123456789", false}});
    std::string zip = test::readFile(dir.file("a.pk3"));
    // The member is stored, so its text can be found in the file as it is. Changing one character
    // keeps every size right and leaves only the check sum to notice.
    zip[zip.find("0123456789")] = 'X';
    test::writeFile(dir.file("a.pk3"), zip);
    EXPECT_EQ(unpackFailure(dir.file("a.pk3"), "maps/dm1.bsp").cause, Cause::Damaged);
}

}  // namespace
}  // namespace vantor::archive

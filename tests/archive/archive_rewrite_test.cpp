/*
 * Checks what becomes of a zip archive when one member gets new content, both when the write
 * succeeds and when it is refused. The fixture writes an archive from kMembers and keeps two
 * records of it: the raw bytes and the parsed entries. Each test opens the archive for change,
 * hands writeWith a replacement held in memory, then reads the disk again. The parsed entries show
 * that the other members came through a rewrite intact; the raw bytes show that a refused or
 * redirected write left the archive alone.
 */
#include <sys/mman.h>

#include <gtest/gtest.h>

#include "archive/pk3_archive.h"
#include "fileio/safe_replacement.h"
#include "tests/archive/zip_fixture.h"
#include "tests/support/temp_dir.h"

namespace vantor::archive {
namespace {

using test::TempDir;
using Cause = ArchiveFailure::Cause;

// The content lives in an anonymous memory file, so it adds no entry to the test's folder and
// listFolder still sees just the archive. The descriptor moves into the InputFile, which owns it
// from then on.
fileio::InputFile memoryFile(const std::string& bytes) {
    fileio::UniqueFd fd(::memfd_create("test", MFD_CLOEXEC));
    EXPECT_TRUE(fileio::writeAll(fd.get(), bytes.data(), bytes.size()));
    return *fileio::InputFile::adopt(std::move(fd), "new content");
}

Pk3Archive openForChange(const std::string& path) {
    auto opened = Pk3Archive::open(path, OpenFor::Change);
    if (auto* failure = std::get_if<ArchiveFailure>(&opened)) {
        // The reason has to be recorded here, because std::get below throws when the variant holds
        // a failure.
        ADD_FAILURE() << archiveFailureText(*failure);
    }
    return std::move(std::get<Pk3Archive>(opened));
}

// Stored and deflated members, comments, times at both ends of what zip can hold, a folder.
const std::vector<test::ZipFixtureMember> kMembers = {
    {"levelshots/", "", true, 315532800},
    {"maps/dm1.bsp", std::string(20000, 'b') + "entities", true, 315532800, "the map"},
    {"maps/dm1.aas", std::string(3000, 'n'), false, 4354819198},
    {"scripts/dm1.shader", "textures/x\n{\n}\n", true, 1234567890, "odd second"},
    {"readme.txt", "", false, 1000000000},
};
const std::string kArchiveComment = "made for a test";

// An archive of kMembers as it was made, for a test to rewrite.
class ArchiveRewrite : public ::testing::Test {
protected:
    void SetUp() override {
        // The archive must exist before the two records of it are taken.
        test::writeZip(path, kMembers, kArchiveComment);
        original = test::readFile(path);
        before = test::readStored(path);
    }

    TempDir dir;
    // Built from dir, so dir has to stay declared above it: members are initialised in order of
    // declaration.
    const std::string path = dir.file("maps.pk3");
    std::string original;
    test::StoredArchive before;
};

void expectOnlyTheMapDiffers(const test::StoredArchive& before, const test::StoredArchive& after) {
    // Equal counts are asserted first because the loop indexes both lists; on a mismatch this
    // helper returns, but the calling test goes on.
    ASSERT_EQ(after.members.size(), before.members.size());
    for (std::size_t i = 0; i < before.members.size(); ++i) {
        SCOPED_TRACE(before.members[i].name);
        if (before.members[i].name == "maps/dm1.bsp") {
            EXPECT_EQ(after.members[i].name, before.members[i].name);
            EXPECT_EQ(after.members[i].method, before.members[i].method);
            EXPECT_EQ(after.members[i].comment, before.members[i].comment);
            // A differing check sum shows that the content really was replaced, not copied along
            // with the rest.
            EXPECT_NE(after.members[i].crc, before.members[i].crc);
        } else {
            EXPECT_EQ(after.members[i], before.members[i]);
        }
    }
    EXPECT_EQ(after.comment, before.comment);
}

TEST_F(ArchiveRewrite, InPlaceOnlyTheReplacedMemberDiffersAndEveryOtherIsCopiedAsStored) {
    const std::string newMap = std::string(30000, 'n') + "a new map, not like the old one";
    const fileio::InputFile content = memoryFile(newMap);
    Pk3Archive archive = openForChange(path);
    // Without a second argument the archive itself is rewritten. The map refers to content by
    // pointer, so the InputFile must outlive the call.
    EXPECT_EQ(archive.writeWith({{"maps/dm1.bsp", &content}}), std::nullopt);

    expectOnlyTheMapDiffers(before, test::readStored(path));
    EXPECT_EQ(test::unpackedMember(path, "maps/dm1.bsp"), newMap);
    EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{"maps.pk3"});
}

// A packed member is packed again unless packing would make it larger, as zip(1) does.
TEST_F(ArchiveRewrite, AMemberThatPackingWouldEnlargeIsStored) {
    const fileio::InputFile content = memoryFile("tiny");
    Pk3Archive archive = openForChange(path);
    EXPECT_EQ(archive.writeWith({{"maps/dm1.bsp", &content}}), std::nullopt);
    // Entry 1 is maps/dm1.bsp, deflated in kMembers. Four literals take at best 3 + 4 * 8 + 7 = 42
    // bits, or 6 bytes, as a deflate stream, more than the 4 of "tiny", so method 0 (stored) is
    // expected.
    EXPECT_EQ(test::readStored(path).members[1].method, 0);
    EXPECT_EQ(test::unpackedMember(path, "maps/dm1.bsp"), "tiny");
}

TEST_F(ArchiveRewrite, ToAnotherPathLeavesTheArchiveByteForByte) {
    const fileio::InputFile content = memoryFile(std::string(30000, 'n'));
    Pk3Archive archive = openForChange(path);
    EXPECT_EQ(archive.writeWith({{"maps/dm1.bsp", &content}}, dir.file("out.pk3")), std::nullopt);

    EXPECT_EQ(test::readFile(path), original);
    expectOnlyTheMapDiffers(before, test::readStored(dir.file("out.pk3")));
}

TEST_F(ArchiveRewrite, RefusesToWriteOverTheArchiveItCopiesFromUnlessInPlace) {
    const fileio::InputFile content = memoryFile("new");
    Pk3Archive archive = openForChange(path);
    // The extra "/./" spells the same file differently, so comparing the two paths as text would
    // not notice that they are one.
    const auto failure =
        archive.writeWith({{"maps/dm1.bsp", &content}}, dir.path() + "/./maps.pk3");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->cause, Cause::SameAsArchive);
    EXPECT_EQ(test::readFile(path), original);
}

TEST_F(ArchiveRewrite, AnotherProgramsChangeMeanwhileIsKept) {
    const fileio::InputFile content = memoryFile("new");
    Pk3Archive archive = openForChange(path);
    // The hook runs in the middle of the replacement and plays the other program, changing the
    // file after it was opened but before the new one takes its place.
    fileio::replacementTestHooks().afterFlush = [&] { test::writeFile(path, "theirs"); };
    const auto failure = archive.writeWith({{"maps/dm1.bsp", &content}});
    // The hooks outlive this test while the lambda refers to its locals and fixture, so it is
    // cleared at once, ahead of the assertion that may return early.
    fileio::replacementTestHooks().afterFlush = nullptr;
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->cause, Cause::ChangedMeanwhile);
    EXPECT_EQ(test::readFile(path), "theirs");
    EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{"maps.pk3"});
}

TEST_F(ArchiveRewrite, AFailedWriteLeavesTheArchiveAsItWas) {
    const fileio::InputFile content = memoryFile("new");
    Pk3Archive archive = openForChange(path);
    // The parent folders do not exist, so the output cannot be created.
    const auto failure =
        archive.writeWith({{"maps/dm1.bsp", &content}}, dir.file("no/such/folder/out.pk3"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->cause, Cause::Unwritten);
    EXPECT_NE(archiveFailureText(*failure).find("the archive is as it was"), std::string::npos);
    EXPECT_EQ(test::readFile(path), original);
}

}  // namespace
}  // namespace vantor::archive

/*
 * Computes map checksums and puts them into the bots' navigation files that belong to the maps.
 * The checksum is a folded MD4 digest of the map's bytes, and it sits in the last four bytes of
 * the 12-byte head, keyed in version 5 and plain in version 4. Writing a navigation file means
 * copying it with a new checksum and leaving the source as it was. Carrying one from map to map
 * joins these steps: it finds the file beside the old map, takes the new map's checksum and
 * reports a failure with the name of the file concerned.
 */
#include "bsp/navigation_file.h"

#include <gtest/gtest.h>

#include "bsp/map_checksum.h"
#include "tests/support/temp_dir.h"

namespace vantor::bsp {
namespace {

using test::TempDir;

TEST(MapChecksum, FoldsTheMd4DigestOfTheBytesIntoOneWord) {
    // MD4("abc") is a448017a af21d852 5fc10ae8 7aa6729d; its little-endian words XORed.
    MapChecksum checksum;
    // The digest must not depend on how the bytes are split, so two updates have to give the value
    // of one.
    checksum.update("ab", 2);
    checksum.update("c", 1);
    // The XOR of the four words gives the bytes 2e 0e a1 5d, which read as little-endian are
    // 0x5DA10E2E, or 1570836014.
    EXPECT_EQ(checksum.value(), 1570836014);

    TempDir dir;
    test::writeFile(dir.file("m.bsp"), "abc");
    fileio::IoError error;
    EXPECT_EQ(mapChecksumOf(*fileio::InputFile::open(dir.file("m.bsp")), error), 1570836014);
}

// Copies just the head and ignores what follows. The string must hold at least head.size() bytes,
// since copy_n does not check.
NavigationHead headOf(const std::string& bytes) {
    NavigationHead head{};
    std::copy_n(bytes.begin(), head.size(), head.begin());
    return head;
}

TEST(NavigationFile, TheChecksumIsReadAndWrittenThroughTheKeyOfVersionFive) {
    // Version 5 keys byte 8 + i with i * 119: 0x00, 0x77, 0xEE, 0x65 over the checksum 1.
    const std::string keyed("EAAS\x05\0\0\0\x01\x77\xEE\x65", 12);
    ASSERT_TRUE(readNavigationHead(headOf(keyed)));
    EXPECT_EQ(readNavigationHead(headOf(keyed))->mapChecksum, 1);
    // The stored bytes of -2 are FE FF FF FF, so unlike the checksum 1 it has no zero byte under
    // the key.
    const NavigationHead rewritten = withMapChecksum(headOf(keyed), -2);
    EXPECT_EQ(readNavigationHead(rewritten)->mapChecksum, -2);
    EXPECT_TRUE(std::equal(rewritten.begin(), rewritten.begin() + 8, keyed.begin()));

    const std::string plain("EAAS\x04\0\0\0\x01\0\0\0", 12);
    EXPECT_EQ(readNavigationHead(headOf(plain))->mapChecksum, 1);
    const NavigationHead plainRewritten = withMapChecksum(headOf(plain), 0x01020304);
    EXPECT_EQ(std::string(plainRewritten.begin() + 8, plainRewritten.end()), "\x04\x03\x02\x01");

    // The first has the right ident but version 6, the second a foreign ident; either is enough
    // for the head to be refused.
    for (const std::string& other :
         {std::string("EAAS\x06\0\0\0\0\0\0\0", 12), std::string("IBSP\x2e\0\0\0\0\0\0\0", 12)}) {
        EXPECT_FALSE(readNavigationHead(headOf(other)));
    }
}

TEST(NavigationFile, AWrittenCopyDiffersOnlyInItsChecksum) {
    TempDir dir;
    std::string nav("EAAS\x05\0\0\0\x01\x77\xEE\x65", 12);
    // The bytes repeat only after 256, so a piece lost or shifted by less than that would show in
    // the comparison.
    for (int i = 0; i < 300000; ++i) {
        nav.push_back(static_cast<char>(i * 7));
    }
    test::writeFile(dir.file("dm1.aas"), nav);
    const auto source = fileio::InputFile::open(dir.file("dm1.aas"));
    EXPECT_EQ(writeNavigationFile(*source, dir.file("dm12.aas"), 77), std::nullopt);
    const std::string copy = test::readFile(dir.file("dm12.aas"));
    ASSERT_EQ(copy.size(), nav.size());
    EXPECT_EQ(readNavigationHead(headOf(copy))->mapChecksum, 77);
    EXPECT_EQ(copy.substr(0, 8), nav.substr(0, 8));
    EXPECT_EQ(copy.substr(12), nav.substr(12));
    EXPECT_EQ(test::readFile(dir.file("dm1.aas")), nav);
}

TEST(NavigationFile, AFileThatIsNotOneIsLeftAloneAndNoCopyIsMade) {
    TempDir dir;
    // The first is shorter than a head, the second long enough but without the ident. Both must
    // fail with the same cause.
    for (const std::string& bytes : {std::string("EAAS"), std::string("not a navigation file")}) {
        test::writeFile(dir.file("dm1.aas"), bytes);
        const auto source = fileio::InputFile::open(dir.file("dm1.aas"));
        const auto failure = writeNavigationFile(*source, dir.file("dm12.aas"), 77);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->cause, NavigationFailure::Cause::NotNavigation);
        EXPECT_FALSE(test::fileExists(dir.file("dm12.aas")));
        EXPECT_EQ(navigationFailureText(*failure, "dm1.aas"),
                  "The bots' navigation file [dm1.aas] is not a navigation file of a known "
                  "version; it was left alone.");
    }
}

TEST(NavigationFile, ACarryThatFailsNamesTheFileItFailedOn) {
    TempDir dir;
    test::writeFile(dir.file("dm1.bsp"), "abc");
    test::writeFile(dir.file("dm12.bsp"), "abcd");
    test::writeFile(dir.file("dm1.aas"), "not a navigation file");
    NavigationCarried carried = carryNavigationFile(dir.file("dm1.bsp"), dir.file("dm12.bsp"));
    EXPECT_EQ(carried.result, NavigationCarried::Result::Failed);
    EXPECT_EQ(carried.text,
              "The bots' navigation file [" + dir.file("dm1.aas") +
                  "] is not a navigation file of a known version; it was left alone.");
    EXPECT_FALSE(test::fileExists(dir.file("dm12.aas")));

    // The file dm1.aas is still not a navigation file, yet the message names the missing map: that
    // failure is reported first.
    carried = carryNavigationFile(dir.file("dm1.bsp"), dir.file("gone.bsp"));
    EXPECT_EQ(carried.result, NavigationCarried::Result::Failed);
    EXPECT_EQ(carried.text, "The new map [" + dir.file("gone.bsp") +
                                "] cannot be read for its checksum: No such file or directory; the "
                                "bots' navigation file was not written.");
}

// A lower-case extension gives .aas and an upper-case one .AAS, with folder and name kept. Mixed
// case or no extension gives an empty path.
TEST(NavigationFile, TheFileBesideAMapTakesTheCaseOfItsExtension) {
    EXPECT_EQ(navigationPathFor("maps/dm1.bsp"), "maps/dm1.aas");
    EXPECT_EQ(navigationPathFor("MAPS/DM1.BSP"), "MAPS/DM1.AAS");
    EXPECT_EQ(navigationPathFor("maps/dm1.Bsp"), "");
    EXPECT_EQ(navigationPathFor("dm1"), "");
}

}  // namespace
}  // namespace vantor::bsp

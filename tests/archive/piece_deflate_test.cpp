/*
 * Checks that content deflated in pieces, on one thread or several, comes out as a single raw
 * deflate stream that an ordinary inflate can read. Generated content goes through
 * deflateInPieces, and the result is unpacked again with zlib and compared for bytes, size, check
 * sum and compactness. A second test makes reading fail and looks at the error. Both end by
 * listing the working folder, to show that no temporary file stays behind.
 */
#include "archive/piece_deflate.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <random>

#include "tests/support/temp_dir.h"

namespace vantor::archive {
namespace {

fileio::InputFile memoryFile(const std::string& bytes) {
    fileio::UniqueFd fd(::memfd_create("test", MFD_CLOEXEC));
    EXPECT_TRUE(fileio::writeAll(fd.get(), bytes.data(), bytes.size()));
    return *fileio::InputFile::adopt(std::move(fd), "content");
}

std::string bytesOf(const fileio::InputFile& file) {
    std::string bytes(static_cast<std::size_t>(file.size()), '\0');
    // readAt has to deliver the full size in one call; a short read fails the test.
    EXPECT_EQ(file.readAt(bytes.data(), bytes.size(), 0), file.size());
    return bytes;
}

// Raw inflate of the whole stream, as an unzip reads it; the stream must end where its bytes do.
std::string inflated(const std::string& packed, std::size_t size) {
    z_stream stream{};
    // Negative window bits tell zlib to expect raw deflate with no header or trailer, the form zip
    // members use.
    EXPECT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_OK);
    // The spare byte gives empty content a real buffer and lets a stream that is too long show
    // itself: total_out would then be size + 1 and the comparison would fail.
    std::string out(size + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    // Leftover input would mean that the final block came before the end of the packed bytes.
    EXPECT_EQ(stream.avail_in, 0u);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// A block of random bytes said again and again with changes: matches reach back across the
// pieces' borders, which only the dictionary each piece starts with can serve.
std::string repetitive(std::size_t size) {
    // The fixed seed gives the same content on every run. The block of 20000 bytes is shorter than
    // deflate's 32 KiB window, so the previous copy is still within reach of a match.
    std::mt19937 random(7);
    std::string block(20000, '\0');
    for (char& c : block) {
        c = static_cast<char>(random() % 64);
    }
    std::string bytes;
    while (bytes.size() < size) {
        // One byte changes per round, so consecutive copies are nearly but not quite equal.
        block[random() % block.size()] = static_cast<char>(random());
        bytes += block;
    }
    bytes.resize(size);
    return bytes;
}

TEST(PieceDeflate, ThePiecesAreOneStreamOfTheWholeContentWithItsCrc) {
    test::TempDir dir;
    constexpr std::size_t kPiece = 64 * 1024;
    // Empty content, a single byte, exactly kPiece, one byte over it, and 7 * 65536 + 5 = 458757
    // bytes.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, kPiece, kPiece + 1, 7 * kPiece + 5}) {
        for (const unsigned threads : {1u, 8u}) {
            SCOPED_TRACE(std::to_string(size) + " bytes on " + std::to_string(threads));
            const std::string content = repetitive(size);
            // The source file is a temporary that is gone after this statement, so the result has
            // to stand on its own.
            const auto packed = deflateInPieces(memoryFile(content), dir.path(), "m", 6, threads);
            ASSERT_TRUE(std::holds_alternative<PackedBytes>(packed));
            const PackedBytes& bytes = std::get<PackedBytes>(packed);
            EXPECT_EQ(bytes.size, static_cast<std::int64_t>(size));
            EXPECT_EQ(bytes.crc, crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                                       static_cast<uInt>(content.size())));
            const std::string stream = bytesOf(bytes.packed);
            EXPECT_EQ(inflated(stream, size), content);
            // As small as the content packed whole, give or take the flush after each piece.
            if (size > kPiece) {
                // Goes in as the buffer's capacity and comes back from compress2 as the packed
                // length. The limit below allows 2% more, for example under 51000 bytes against
                // 50000; for tiny content whole / 50 would round to 0, hence the size condition.
                uLongf whole = compressBound(static_cast<uLong>(size));
                std::string once(whole, '\0');
                compress2(reinterpret_cast<Bytef*>(once.data()), &whole,
                          reinterpret_cast<const Bytef*>(content.data()), size, 6);
                EXPECT_LT(stream.size(), whole + whole / 50);
            }
        }
    }
    EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{});
}

TEST(PieceDeflate, AContentThatCannotBeReadNamesItAndLeavesNothing) {
    test::TempDir dir;
    // A descriptor open for writing only: every read of it fails.
    fileio::UniqueFd fd(::open(dir.file("w").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(fileio::writeAll(fd.get(), "abcdef", 6));
    // Adopting succeeds although the descriptor cannot be read, so the failure arises inside
    // deflateInPieces. The label given here is what the error reports as its path.
    const auto unreadable = fileio::InputFile::adopt(std::move(fd), "unreadable");
    ASSERT_TRUE(unreadable);
    const auto packed = deflateInPieces(*unreadable, dir.path(), "m", 6, 4);
    ASSERT_TRUE(std::holds_alternative<fileio::IoError>(packed));
    EXPECT_EQ(std::get<fileio::IoError>(packed).path, "unreadable");
    // EBADF is what a read on a write-only descriptor gives, whatever rights the user running the
    // test has.
    EXPECT_EQ(std::get<fileio::IoError>(packed).code, EBADF);
    // Just the file this test made itself.
    EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{"w"});
}

}  // namespace
}  // namespace vantor::archive

/*
 * Writes a map of 33 lumps around a given entity lump, filling the others with pseudo-random
 * bytes. All lengths and offsets are worked out first, because the directory stands ahead of the
 * data; the lumps then follow in index order. The offsets hold only while the writing loop pads
 * each lump exactly as the layout assumed. A failure comes back as an IoError and leaves the
 * partial file to the caller.
 */
#include "bench/version59_map_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "bench/fast_random.h"
#include "bench/output_file.h"
#include "fileio/binary_file.h"

namespace vantor::bench {
namespace {

constexpr int kLumpCount = 33;
constexpr int kEntityLump = 29;
// 8 bytes of magic and version plus 8 for each entry make 272, a multiple of 4, so the first lump
// starts aligned.
constexpr std::int64_t kFirstLumpOffset = 8 + 8 * kLumpCount;

// Shares of the non-entity bytes per entry: a few large lumps, many small ones and two empty ones,
// so that the largest lump (entry 8, about 15% of the file) bounds the rebuild's memory.
constexpr std::array<int, kLumpCount> kLumpWeights{8, 2,  150, 30, 45, 6,  60, 90, 180, 12, 25,
                                                   0, 40, 55,  3,  20, 35, 15, 10, 4,   70, 1,
                                                   0, 9,  28,  14, 7,  50, 5,  0,  22,  18, 6};

struct LumpEntry {
    std::int32_t length = 0;
    std::int32_t offset = 0;
};

// The entity lump keeps its exact size and the others share what is left of totalBytes by weight.
// The 4 bytes set aside per lump cover the padding, which is at most 3.
std::array<LumpEntry, kLumpCount> layOut(std::int64_t entityLength, std::int64_t totalBytes) {
    int weightTotal = 0;
    for (const int weight : kLumpWeights) {
        weightTotal += weight;
    }
    const std::int64_t budget =
        std::max<std::int64_t>(0, totalBytes - kFirstLumpOffset - entityLength - 4 * kLumpCount);
    std::array<LumpEntry, kLumpCount> entries{};
    std::int64_t position = kFirstLumpOffset;
    for (int i = 0; i < kLumpCount; ++i) {
        std::int64_t length = 0;
        if (i == kEntityLump) {
            length = entityLength;
        } else if (kLumpWeights[i] > 0) {
            // The weights add up to 1020. With a budget of 1020000, entry 2 (weight 150) gets
            // 150000, then loses 2 % 4 to become 149998; the next lump still starts 150000 bytes
            // further on.
            length = budget * kLumpWeights[i] / weightTotal;
            // Lengths off a multiple of 4 exercise the padding, except the last lump's: a map
            // ends with its last lump, so that one leaves no padding for the rebuild to drop.
            length = i == kLumpCount - 1 ? length & ~std::int64_t{3} : length - i % 4;
        }
        // An empty lump still records the current position and does not advance it.
        entries[i] = {static_cast<std::int32_t>(length), static_cast<std::int32_t>(position)};
        position += (length + 3) & ~std::int64_t{3};
    }
    return entries;
}

// Shifting out the lowest byte first gives the same file on any host: 59 becomes 3B 00 00 00.
void putInt32(std::vector<char>& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
}

// The result must be exactly kFirstLumpOffset bytes long, or every offset in the directory is
// wrong.
std::vector<char> headerAndDirectory(const std::array<LumpEntry, kLumpCount>& entries) {
    std::vector<char> bytes{'V', 'N', 'T', 'R'};
    putInt32(bytes, 59);
    for (const auto& entry : entries) {
        putInt32(bytes, entry.length);
        putInt32(bytes, entry.offset);
    }
    return bytes;
}

// Working in chunks of 4 MiB keeps memory flat however large the lump is.
bool writeRandom(bench::OutputFile& file, std::int64_t length, FastRandom& random) {
    std::vector<char> chunk(std::size_t{4} << 20);
    while (length > 0) {
        const auto size = static_cast<std::size_t>(
            std::min<std::int64_t>(length, static_cast<std::int64_t>(chunk.size())));
        random.fill(chunk.data(), size);
        if (!file.write(chunk.data(), size)) {
            return false;
        }
        length -= static_cast<std::int64_t>(size);
    }
    return true;
}

}  // namespace

std::optional<fileio::IoError> writeVersion59Map(const std::string& path,
                                                 std::string_view entityLump,
                                                 const MapShape& shape) {
    const auto entries = layOut(static_cast<std::int64_t>(entityLump.size()), shape.totalBytes);
    fileio::IoError error;
    auto file = bench::OutputFile::create(path, &error);
    if (!file) {
        return error;
    }
    const std::vector<char> head = headerAndDirectory(entries);
    bool ok = file->write(head.data(), head.size());
    FastRandom random(shape.seed);
    constexpr std::array<char, 4> kZeros{};
    for (int i = 0; ok && i < kLumpCount; ++i) {
        const std::int64_t length = entries[i].length;
        if (i == kEntityLump) {
            ok = file->write(entityLump.data(), entityLump.size());
        } else {
            ok = writeRandom(*file, length, random);
        }
        // A length of 149998 leaves remainder 2 and gets 2 zero bytes; the outer % 4 turns 4 into
        // 0 for a length already aligned.
        const auto padding = static_cast<std::size_t>((4 - length % 4) % 4);
        ok = ok && file->write(kZeros.data(), padding);
    }
    if (!ok) {
        return file->error();
    }
    // Some write errors surface only at close, so success is reported after it.
    if (!file->close()) {
        return file->error();
    }
    return std::nullopt;
}

}  // namespace vantor::bench

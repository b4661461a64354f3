/*
 * Rewrites a version-59 map's first 272 bytes as a version-46 header and directory, then copies
 * the rest of the map unchanged. The new head is built in memory from the old directory and padded
 * to exactly the size of the old one. Each lump therefore keeps its position, and the offsets
 * taken from the old entries stay right in the new file.
 */
#include "bench/version46_twin.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/output_file.h"
#include "fileio/binary_file.h"

namespace vantor::bench {
namespace {

constexpr std::int64_t kVersion59DirectoryEnd = 8 + 8 * 33;
constexpr int kVersion46Entries = 17;

std::int32_t int32At(const unsigned char* bytes) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) |
                                     (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                     (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                     (static_cast<std::uint32_t>(bytes[3]) << 24));
}

void putInt32(std::vector<char>& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
}

}  // namespace

std::optional<fileio::IoError> writeVersion46Twin(const std::string& map59Path,
                                                  const std::string& path) {
    fileio::IoError error;
    const auto map59 = fileio::InputFile::open(map59Path, &error);
    if (!map59) {
        return error;
    }
    unsigned char head[kVersion59DirectoryEnd];
    if (map59->readAt(head, sizeof head, 0) != kVersion59DirectoryEnd) {
        return fileio::IoError{map59Path, errno ? errno : EIO};
    }
    // Version-59 entry i: length, then offset.
    const auto entry59 = [&](int i) { return head + 8 + 8 * i; };
    std::vector<char> out{'I', 'B', 'S', 'P'};
    putInt32(out, 46);
    // Entry 0 comes from lump 29, entries 1 to 13 from lumps 0 to 12, and entries 14 to 16 from
    // lumps 30 to 32.
    const int sources[kVersion46Entries] = {29, 0, 1,  2,  3,  4,  5,  6, 7,
                                            8,  9, 10, 11, 12, 30, 31, 32};
    for (const int source : sources) {
        // The field order is swapped here: for source 29 the length is at byte 240 and the offset
        // at 244, and the offset goes out first.
        putInt32(out, int32At(entry59(source) + 4));
        putInt32(out, int32At(entry59(source)));
    }
    const char signature[] = "A MAP COMPILER 2.5 on Mon Jan  4 00:00:00 2027\n";
    out.insert(out.end(), signature, signature + sizeof signature);
    // The 144 bytes of header and directory and the 48 of signature, its final zero included, make
    // 192; zeros fill the other 80. A signature too long for this gap would be cut off.
    out.resize(static_cast<std::size_t>(kVersion59DirectoryEnd), '\0');

    auto file = OutputFile::create(path, &error);
    if (!file) {
        return error;
    }
    bool ok = file->write(out.data(), out.size());
    std::vector<char> block(std::size_t{4} << 20);
    for (std::int64_t at = kVersion59DirectoryEnd; ok && at < map59->size();) {
        const std::int64_t got = map59->readAt(block.data(), block.size(), at);
        // Reading nothing before the map's size is reached is an error too, otherwise the loop
        // would never end.
        if (got <= 0) {
            return fileio::IoError{map59Path, got < 0 ? errno : EIO};
        }
        ok = file->write(block.data(), static_cast<std::size_t>(got));
        at += got;
    }
    if (!ok || !file->close()) {
        return file->error();
    }
    return std::nullopt;
}

}  // namespace vantor::bench

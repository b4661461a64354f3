/*
 * Moves the lump directory between its place right after the 8-byte header and a fixed array of
 * entries. Both directions size their raw buffer through the same clamp, so a negative count acts
 * as 0 and one above 100 as 100, and neither can index past the array.
 */
#include "bsp/bsp_directory.h"

#include <algorithm>
#include <cerrno>

namespace vantor::bsp {

namespace {
std::size_t entryCount(std::int32_t numLumps) {
    return static_cast<std::size_t>(std::clamp<std::int32_t>(numLumps, 0, kDirectoryCapacity));
}
}  // namespace

BspDirectory readDirectory(const fileio::InputFile& map, std::int32_t numLumps,
                           fileio::IoError* error) {
    BspDirectory directory{};
    // Zero-filled because only a negative result below counts as failure; a short read leaves the
    // rest as zero entries.
    std::vector<unsigned char> raw(entryCount(numLumps) * kLumpEntrySize, 0);
    if (map.readAt(raw.data(), raw.size(), kHeaderSize) < 0) {
        if (error) {
            *error = fileio::IoError{map.path(), errno};
        }
        return directory;
    }
    for (std::size_t i = 0; i < entryCount(numLumps); ++i) {
        directory[i] = lumpFromBytes(raw.data() + i * kLumpEntrySize);
    }
    return directory;
}

std::vector<unsigned char> directoryBytes(const BspDirectory& directory, std::int32_t numLumps) {
    std::vector<unsigned char> raw(entryCount(numLumps) * kLumpEntrySize, 0);
    for (std::size_t i = 0; i < entryCount(numLumps); ++i) {
        lumpToBytes(directory[i], raw.data() + i * kLumpEntrySize);
    }
    return raw;
}

}  // namespace vantor::bsp

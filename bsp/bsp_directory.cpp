/*
 * Converts a whole lump directory between its stored bytes and the in-memory table, leaving the
 * field order of each entry to the layout.
 */
#include "bsp/bsp_directory.h"

#include <cerrno>

namespace vantor::bsp {

BspDirectory readDirectory(const fileio::InputFile& map, const BspLayout& layout,
                           fileio::IoError* error) {
    BspDirectory directory{};
    // The zero fill matters: a short read is no failure, and the entries it did not reach must
    // come out as length 0 and offset 0.
    std::vector<unsigned char> raw(layout.entryCount() * kLumpEntrySize, 0);
    if (map.readAt(raw.data(), raw.size(), layout.headerSize) < 0) {
        if (error) {
            *error = fileio::IoError{map.path(), errno};
        }
        return directory;
    }
    for (std::size_t i = 0; i < layout.entryCount(); ++i) {
        directory[i] = layout.entryFromBytes(raw.data() + i * kLumpEntrySize);
    }
    return directory;
}

std::vector<unsigned char> directoryBytes(const BspDirectory& directory, const BspLayout& layout) {
    std::vector<unsigned char> raw(layout.entryCount() * kLumpEntrySize, 0);
    for (std::size_t i = 0; i < layout.entryCount(); ++i) {
        layout.entryToBytes(directory[i], raw.data() + i * kLumpEntrySize);
    }
    return raw;
}

}  // namespace vantor::bsp

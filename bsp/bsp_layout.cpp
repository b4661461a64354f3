/*
 * Translates header numbers and directory entries between file bytes and host values. The integers
 * are put together byte by byte, so the result does not depend on the host's byte order, and both
 * entry conversions choose the field order from the layout.
 */
#include "bsp/bsp_layout.h"

#include <algorithm>

namespace vantor::bsp {

std::int32_t readInt32(const unsigned char* bytes) {
    // Each byte is widened to unsigned before shifting, as a top byte of 0x80 or more would not
    // fit a signed int.
    const std::uint32_t value =
        static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
        (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return static_cast<std::int32_t>(value);
}

void writeInt32(unsigned char* bytes, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    bytes[0] = static_cast<unsigned char>(u & 0xFF);
    bytes[1] = static_cast<unsigned char>((u >> 8) & 0xFF);
    bytes[2] = static_cast<unsigned char>((u >> 16) & 0xFF);
    bytes[3] = static_cast<unsigned char>((u >> 24) & 0xFF);
}

std::size_t BspLayout::entryCount() const {
    // A negative count gives no entries, and one above 100 is held to the table's size.
    return static_cast<std::size_t>(std::clamp<std::int32_t>(numLumps, 0, kDirectoryCapacity));
}

BspLump BspLayout::entryFromBytes(const unsigned char* bytes) const {
    const std::int32_t first = readInt32(bytes);
    const std::int32_t second = readInt32(bytes + 4);
    return order == EntryOrder::LengthFirst ? BspLump{first, second} : BspLump{second, first};
}

void BspLayout::entryToBytes(const BspLump& lump, unsigned char* bytes) const {
    const bool lengthFirst = order == EntryOrder::LengthFirst;
    writeInt32(bytes, lengthFirst ? lump.length : lump.offset);
    writeInt32(bytes + 4, lengthFirst ? lump.offset : lump.length);
}

}  // namespace vantor::bsp

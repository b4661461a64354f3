/*
 * Converts the header and directory entries between structs and file bytes, one byte at a time, so
 * the result depends neither on the host's byte order nor on how the pointer is aligned.
 */
#include "bsp/bsp_layout.h"

namespace vantor::bsp {

std::int32_t readInt32(const unsigned char* bytes) {
    // Put together unsigned, so that the top byte can be shifted into bit 31 without signed
    // overflow; FF FF FF FF becomes 0xFFFFFFFF and then -1.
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

BspHeader headerFromBytes(const unsigned char (&bytes)[8]) {
    BspHeader header;
    for (int i = 0; i < 4; ++i) {
        header.ident[static_cast<std::size_t>(i)] = bytes[i];
    }
    header.version = readInt32(bytes + 4);
    return header;
}

BspLump lumpFromBytes(const unsigned char* bytes) {
    return BspLump{readInt32(bytes), readInt32(bytes + 4)};
}

void lumpToBytes(const BspLump& lump, unsigned char* bytes) {
    writeInt32(bytes, lump.length);
    writeInt32(bytes + 4, lump.offset);
}

}  // namespace vantor::bsp

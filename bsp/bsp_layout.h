#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantor::bsp {

// All numbers in a map file are signed 32-bit little-endian.
struct BspHeader {
    std::array<unsigned char, 4> ident{};
    std::int32_t version = 0;
};

// One directory entry: the length comes first, then the offset.
struct BspLump {
    std::int32_t length = 0;
    std::int32_t offset = 0;
};

constexpr std::int64_t kHeaderSize = 8;
constexpr std::int64_t kLumpEntrySize = 8;
// The directory table is read into 100 entries; no variant has more than 33.
constexpr int kDirectoryCapacity = 100;

using BspDirectory = std::array<BspLump, kDirectoryCapacity>;

std::int32_t readInt32(const unsigned char* bytes);
void writeInt32(unsigned char* bytes, std::int32_t value);

// From bytes as read: bytes the file did not supply must already be zero.
BspHeader headerFromBytes(const unsigned char (&bytes)[8]);
BspLump lumpFromBytes(const unsigned char* bytes);
void lumpToBytes(const BspLump& lump, unsigned char* bytes);

constexpr std::int64_t directoryEnd(std::int32_t numLumps) {
    return kHeaderSize + kLumpEntrySize * numLumps;
}

}  // namespace vantor::bsp

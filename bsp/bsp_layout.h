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

// One directory entry, in whichever order the layout stores its two fields.
struct BspLump {
    std::int32_t length = 0;
    std::int32_t offset = 0;
};

constexpr std::int64_t kLumpEntrySize = 8;
// The directory table is read into 100 entries; no layout has more than 33.
constexpr int kDirectoryCapacity = 100;

using BspDirectory = std::array<BspLump, kDirectoryCapacity>;

// How a directory entry stores its two numbers.
enum class EntryOrder {
    LengthFirst,  // the Vantor rows
    OffsetFirst,  // the id-lineage rows
};

// Where the rebuild puts the lumps of the new map.
enum class LumpPlacement {
    // Lumps in directory order right after the directory, each padded to 4; a map laid out
    // otherwise is refused.
    DirectoryOrder,
    // Every byte but the entity lump's stays where it stands; what follows the entity lump in
    // the file moves by the change in its padded length. Compilers of these rows write lumps in
    // an order of their own and text between the directory and the first lump.
    AsStored,
};

// What may be done with a map of a layout.
enum class LayoutUse {
    ReadWrite,
    // The header holds a checksum whose rule no public description of the format gives: a new
    // map could not carry a right one.
    ReadOnly,
    // The map's ident belongs to no layout of its version: nothing of it can be read.
    Unknown,
};

// What a map file of one row of the variant table looks like.
struct BspLayout {
    const char* name = "Vantor";
    std::int32_t headerSize = 8;  // ident, version and, in some rows, a checksum word
    EntryOrder order = EntryOrder::LengthFirst;
    std::int32_t numLumps = 0;
    std::int32_t entityLumpIndex = 0;
    LumpPlacement placement = LumpPlacement::DirectoryOrder;
    LayoutUse use = LayoutUse::ReadWrite;

    bool readable() const { return use != LayoutUse::Unknown; }
    bool writable() const { return use == LayoutUse::ReadWrite; }
    // The entries read, at most the table's.
    std::size_t entryCount() const;
    // Where the directory ends and lump data may begin.
    std::int64_t directoryEnd() const {
        return std::int64_t{headerSize} + kLumpEntrySize * static_cast<std::int64_t>(entryCount());
    }

    BspLump entryFromBytes(const unsigned char* bytes) const;
    void entryToBytes(const BspLump& lump, unsigned char* bytes) const;
};

std::int32_t readInt32(const unsigned char* bytes);
void writeInt32(unsigned char* bytes, std::int32_t value);

}  // namespace vantor::bsp

#include "bsp/bsp_variants.h"

#include <algorithm>
#include <array>
#include <cstring>

vantor::bsp::BspLayout g_bspLayout;
std::int32_t g_numLumps = 0;
std::int32_t g_entityLumpIndex = 0;

namespace vantor::bsp {

namespace {
constexpr auto E = MessageIcon::Exclamation;
constexpr auto I = MessageIcon::Information;
constexpr auto Offset = EntryOrder::OffsetFirst;
constexpr auto Length = EntryOrder::LengthFirst;
constexpr auto Packed = LumpPlacement::DirectoryOrder;
constexpr auto Stored = LumpPlacement::AsStored;
constexpr auto RW = LayoutUse::ReadWrite;
constexpr auto RO = LayoutUse::ReadOnly;

constexpr BspLayout kVantor{"Vantor", 8, Length, 33, 29, Packed, RW};
constexpr BspLayout kRbsp{"RBSP", 8, Offset, 18, 0, Stored, RW};
constexpr BspLayout kFbsp{"FBSP", 8, Offset, 18, 0, Stored, RW};
// The checksum rows: a word after the version that the engines compare and that no public
// description of the format explains.
constexpr BspLayout kFakk{"FAKK", 12, Offset, 20, 14, Stored, RO};
constexpr BspLayout k2015{"2015", 12, Offset, 27, 14, Stored, RO};
constexpr BspLayout kEala{"EALA", 12, Offset, 27, 14, Stored, RO};
// Public descriptions of version 41 give 21 entries: with fewer, the entries after the 17th
// would not follow the lumps that the rebuild moves.
constexpr BspLayout kIbsp21{"IBSP", 8, Offset, 21, 0, Stored, RW};
constexpr BspLayout kIbsp17{"IBSP", 8, Offset, 17, 0, Stored, RW};
constexpr BspLayout kIbsp18{"IBSP with 18 entries", 8, Offset, 18, 0, Stored, RW};

// clang-format off
constexpr std::array<BspVariant, 9> kVariants{{
    {1, "This is a Sarrow BSP file.", E, false, {{"RBSP", kRbsp}, {"FBSP", kFbsp}}, 2},
    {12, "This is a Pellion BSP file.", E, false, {{"FAKK", kFakk}}, 1},
    {19, "This is a Drummel BSP file.", E, false, {{"2015", k2015}}, 1},
    {21, "This is a Corvane BSP file.", E, false, {{"EALA", kEala}}, 1},
    {41, "This is a Tessel BSP file.", E, false, {{"IBSP", kIbsp21}}, 1},
    {46, "This is a Moraine BSP file.", E, false, {{"IBSP", kIbsp17}}, 1},
    {47, "This is a Kestrel BSP file.", E, false, {{"IBSP", kIbsp17}, {"IBSP", kIbsp18}}, 2},
    {58, "This is a Vantor DEMO BSP file.", I, true, {{nullptr, kVantor}}, 1},
    {59, "This is a Vantor Retail 1.1 BSP file.", I, true, {{nullptr, kVantor}}, 1},
}};
// clang-format on

bool identMatches(const char* ident, const BspHeader& header) {
    return ident == nullptr || std::memcmp(ident, header.ident.data(), 4) == 0;
}

// Every entry of the layout lies in the file after the directory: the bytes there are this
// layout's directory and not the first lump of one with fewer entries.
bool directoryFits(const BspLayout& layout, const unsigned char* bytes, std::size_t held,
                   std::int64_t fileSize) {
    const std::size_t count = layout.entryCount();
    if (held < static_cast<std::size_t>(layout.directoryEnd())) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const BspLump lump = layout.entryFromBytes(bytes + layout.headerSize + i * kLumpEntrySize);
        if (lump.length < 0 || lump.offset < layout.directoryEnd() ||
            std::int64_t{lump.offset} + lump.length > fileSize) {
            return false;
        }
    }
    return true;
}
}  // namespace

// The result points into the static table: it stays valid for the whole run and is not the
// caller's to free.
const BspVariant* findVariant(std::int32_t version) {
    for (const auto& variant : kVariants) {
        if (variant.version == version) {
            return &variant;
        }
    }
    return nullptr;
}

BspLayout layoutOf(const BspVariant& variant, const BspHeader& header,
                   const unsigned char* directoryBytes, std::size_t held, std::int64_t fileSize) {
    const BspLayout* chosen = nullptr;
    for (int i = 0; i < variant.layoutCount; ++i) {
        const VariantLayout& candidate = variant.layouts[i];
        if (!identMatches(candidate.ident, header)) {
            continue;
        }
        // A later layout of the same ident has more entries: it is taken when they all fit.
        if (!chosen || directoryFits(candidate.layout, directoryBytes, held, fileSize)) {
            chosen = &candidate.layout;
        }
    }
    if (chosen) {
        return *chosen;
    }
    BspLayout unknown = variant.firstLayout();
    unknown.use = LayoutUse::Unknown;
    return unknown;
}

std::string layoutText(const BspLayout& layout) {
    if (!layout.readable()) {
        return "unknown";
    }
    std::string text =
        std::string(layout.name) + ": " + std::to_string(layout.headerSize) + "-byte header, " +
        std::to_string(layout.numLumps) + " entries of " +
        (layout.order == EntryOrder::LengthFirst ? "length then offset" : "offset then length") +
        ", entity lump " + std::to_string(layout.entityLumpIndex);
    if (layout.use == LayoutUse::ReadOnly) {
        text += ", read only";
    }
    return text;
}

std::string unknownLayoutText(const std::string& mapPath) {
    return "The layout of the BSP file [" + mapPath +
           "] is unknown: its ident is not one that maps of its version carry.";
}

}  // namespace vantor::bsp

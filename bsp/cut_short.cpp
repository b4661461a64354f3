/*
 * Compares the file's size with the ranges its directory claims and reports the first piece that
 * runs past the end. The whole-map check builds on the two single-piece checks, and the resulting
 * record is turned into a sentence separately.
 */
#include "bsp/cut_short.h"

#include <algorithm>

namespace vantor::bsp {

std::optional<CutShort> directoryCutShort(std::int64_t fileSize, const BspLayout& layout) {
    const std::int64_t end = layout.directoryEnd();
    if (fileSize >= end) {
        return std::nullopt;
    }
    CutShort cut;
    cut.held = std::max<std::int64_t>(fileSize, 0);
    cut.length = end;
    return cut;
}

std::optional<CutShort> lumpCutShort(std::int64_t fileSize, std::int32_t index, const BspLump& lump,
                                     bool entityLump) {
    // Added in 64 bits, since an offset and a length near the 32-bit limit would overflow.
    const std::int64_t end = std::int64_t{lump.offset} + lump.length;
    if (lump.length <= 0 || lump.offset < 0 || end <= fileSize) {
        return std::nullopt;
    }
    CutShort cut;
    cut.piece = CutShort::Piece::Lump;
    cut.lump = index;
    cut.entityLump = entityLump;
    // With 1000 bytes in the file, a lump of 300 at offset 900 has 100 held; at offset 1100 the
    // difference is -100 and counts as 0.
    cut.held = std::clamp<std::int64_t>(fileSize - lump.offset, 0, lump.length);
    cut.length = lump.length;
    return cut;
}

std::optional<CutShort> mapCutShort(std::int64_t fileSize, const BspDirectory& directory,
                                    const BspLayout& layout) {
    // The directory goes first: entries beyond the file's end read as zero, and the lump check
    // passes over those.
    if (auto cut = directoryCutShort(fileSize, layout)) {
        return cut;
    }
    const auto n = static_cast<std::int32_t>(layout.entryCount());
    for (std::int32_t i = 0; i < n; ++i) {
        if (auto cut = lumpCutShort(fileSize, i, directory[static_cast<std::size_t>(i)],
                                    i == layout.entityLumpIndex)) {
            return cut;
        }
    }
    return std::nullopt;
}

std::string cutShortText(const std::string& mapPath, const CutShort& cut) {
    std::string piece;
    if (cut.piece == CutShort::Piece::Directory) {
        piece = "its header and lump directory";
    } else {
        piece = "lump " + std::to_string(cut.lump) + (cut.entityLump ? ", its entity lump" : "");
    }
    return "The BSP file [" + mapPath + "] is cut short: it holds " + std::to_string(cut.held) +
           " of the " + std::to_string(cut.length) + " bytes of " + piece + ".";
}

}  // namespace vantor::bsp

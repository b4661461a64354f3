#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bsp/bsp_layout.h"

namespace vantor::bsp {

// A map file that ends before its header and directory, or before a lump the directory gives,
// has been cut short: a copy or a download that did not finish.
struct CutShort {
    enum class Piece { Directory, Lump };
    Piece piece = Piece::Directory;
    std::int32_t lump = 0;    // the lump's index, for Piece::Lump
    bool entityLump = false;  // the lump is the map's entity lump
    std::int64_t held = 0;    // bytes of the piece that the file holds
    std::int64_t length = 0;  // bytes the piece has
};

// The header and the layout's directory, when the file of fileSize bytes ends inside.
std::optional<CutShort> directoryCutShort(std::int64_t fileSize, const BspLayout& layout);

// Lump index, when it starts inside the file (or at its end) and the file ends before the lump
// does. A lump that starts before the file is damaged, not cut short.
std::optional<CutShort> lumpCutShort(std::int64_t fileSize, std::int32_t index, const BspLump& lump,
                                     bool entityLump);

// The directory, else the first lump in directory order, that the file ends inside.
std::optional<CutShort> mapCutShort(std::int64_t fileSize, const BspDirectory& directory,
                                    const BspLayout& layout);

// "The BSP file [<path>] is cut short: it holds <held> of the <length> bytes of ...".
std::string cutShortText(const std::string& mapPath, const CutShort& cut);

}  // namespace vantor::bsp

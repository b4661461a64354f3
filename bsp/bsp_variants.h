#pragma once

#include <cstdint>
#include <string>

#include "bsp/bsp_layout.h"
#include "report/message_box_text.h"

namespace vantor::bsp {

// One layout of a version, and the ident its files carry (null: any ident, as the Vantor rows
// never check it).
struct VariantLayout {
    const char* ident;
    BspLayout layout;
};

struct BspVariant {
    std::int32_t version;
    const char* message;
    MessageIcon icon;
    bool editable;  // the window lets the user extract and verify its entities
    // The layouts of this version, at most two; where both take the same ident, the file's
    // directory tells them apart.
    VariantLayout layouts[2];
    int layoutCount;

    // The row's first layout: its lump count and entity lump index are the row's own.
    const BspLayout& firstLayout() const { return layouts[0].layout; }
};

// The row for a version, or null when the version is not one of the family's.
const BspVariant* findVariant(std::int32_t version);

// The layout of a map of this row with this header, choosing between layouts that share the
// ident by the directory in the file's first bytes (directoryBytes, of fileSize bytes in all).
// When no layout of the row takes the ident, the row's first layout with LayoutUse::Unknown.
BspLayout layoutOf(const BspVariant& variant, const BspHeader& header,
                   const unsigned char* directoryBytes, std::size_t held, std::int64_t fileSize);

// How the README and info describe a layout: "IBSP: 8-byte header, 17 entries of offset then
// length, entity lump 0".
std::string layoutText(const BspLayout& layout);

// "The layout of the BSP file [<path>] is unknown: ...", for a map whose ident is none of its
// version's layouts.
std::string unknownLayoutText(const std::string& mapPath);

}  // namespace vantor::bsp

// The layout of the map that the last probe recognised, and its lump count and entity lump index
// as the window's values. Only the probe sets them; the export and the rebuild read them each
// time they run.
extern vantor::bsp::BspLayout g_bspLayout;
extern std::int32_t g_numLumps;
extern std::int32_t g_entityLumpIndex;

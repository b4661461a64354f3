#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "bsp/bsp_layout.h"
#include "bsp/rebuild_failure.h"
#include "fileio/binary_file.h"

namespace vantor::bsp {

// One piece of the new map, in file order after its header and directory.
struct PlanStep {
    enum class Kind {
        Copy,        // length bytes of the original from offset
        Zeros,       // length zero bytes
        EntityText,  // the new entity text, its zero byte and its padding (length bytes in all)
    };
    Kind kind;
    std::int64_t offset;
    std::int64_t length;
};

// The whole layout of the new map, computed before anything is written.
struct RebuildPlan {
    BspDirectory directory{};  // the new directory's first numLumps entries
    std::vector<PlanStep> steps;
    std::int64_t shift = 0;  // how far the lumps after the entity lump move
    std::int64_t size = 0;   // the new map's size
};

// Lays out the new map for an entity lump of newLength bytes (the text and its zero byte), by the
// layout's placement. It refuses exactly when the plan could not carry every byte of the original
// over: a file cut short, a directory that does not describe the file, lumps that overlap or, in
// directory order, are out of order or not where the plan puts them, bytes other than zero where
// the plan writes zeros or drops bytes, or offsets that would not fit.
//
// In directory order one rule keeps the gaps: before each lump that holds bytes, the original's
// zeros from the end of what was copied up to that lump's offset are written again, except before
// the first entry and before the entry after the entity lump, which the old layout packs without
// a gap. Empty lumps take no room; their offsets only move with the lumps around them.
//
// As stored, every byte before the entity lump is copied where it stands, the new text takes the
// old one's place, and every byte after the old text's padding follows it, moved by the change in
// padded length, as does the offset of every entry that lies after the entity lump's start.
std::variant<RebuildPlan, RebuildFailure> planRebuild(const fileio::InputFile& original,
                                                      const BspDirectory& directory,
                                                      const BspLayout& layout,
                                                      std::int64_t newLength);

}  // namespace vantor::bsp

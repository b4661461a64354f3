#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bsp/bsp_layout.h"
#include "fileio/binary_file.h"

namespace vantor::bsp {

// Whether the rebuild would carry the original over byte for byte: it writes every lump after
// the previous one, fills gaps with zeros and drops what follows the last lump, so a file laid
// out otherwise would come out corrupted or lose bytes. Returns the refusal's status text, or
// nothing when the layout is one the rebuild keeps.
std::optional<std::string> checkRebuildLayout(const fileio::InputFile& original,
                                              const BspDirectory& directory, std::int32_t numLumps,
                                              std::int32_t entityLumpIndex);

}  // namespace vantor::bsp

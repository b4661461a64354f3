#pragma once

#include <cstdint>
#include <vector>

#include "bsp/bsp_layout.h"
#include "fileio/binary_file.h"

namespace vantor::bsp {

// The first numLumps entries of the map's directory (at most the table's 100). Entries the file
// does not hold read as zero, and so does the whole table when the read fails.
BspDirectory readDirectory(const fileio::InputFile& map, std::int32_t numLumps);

// The first numLumps entries as the file stores them.
std::vector<unsigned char> directoryBytes(const BspDirectory& directory, std::int32_t numLumps);

}  // namespace vantor::bsp

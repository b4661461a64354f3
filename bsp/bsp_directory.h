#pragma once

#include <cstdint>
#include <vector>

#include "bsp/bsp_layout.h"
#include "fileio/binary_file.h"

namespace vantor::bsp {

// The first numLumps entries of the map's directory (at most the table's 100). Entries the file
// does not hold read as zero. When the read fails the table is all zero and error, if given,
// names the file and the reason.
BspDirectory readDirectory(const fileio::InputFile& map, std::int32_t numLumps,
                           fileio::IoError* error = nullptr);

// The first numLumps entries as the file stores them.
std::vector<unsigned char> directoryBytes(const BspDirectory& directory, std::int32_t numLumps);

}  // namespace vantor::bsp

#pragma once

#include <cstdint>
#include <vector>

#include "bsp/bsp_layout.h"
#include "fileio/binary_file.h"

namespace vantor::bsp {

// The layout's entries of the map's directory (at most the table's 100). Entries the file does
// not hold read as zero. When the read fails the table is all zero and error, if given, names
// the file and the reason.
BspDirectory readDirectory(const fileio::InputFile& map, const BspLayout& layout,
                           fileio::IoError* error = nullptr);

// The layout's entries as the file stores them.
std::vector<unsigned char> directoryBytes(const BspDirectory& directory, const BspLayout& layout);

}  // namespace vantor::bsp

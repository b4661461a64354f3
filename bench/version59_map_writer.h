#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fileio/io_error.h"

namespace vantor::bench {

struct MapShape {
    std::int64_t totalBytes = 200LL * 1024 * 1024;
    std::uint64_t seed = 59;
};

// Writes a version-59 map of about shape.totalBytes: 33 lumps laid out in directory order right
// after the directory, each followed by zeros up to a multiple of 4, random bytes in every lump
// but entry 29, which holds entityLump as given.
std::optional<fileio::IoError> writeVersion59Map(const std::string& path,
                                                 std::string_view entityLump,
                                                 const MapShape& shape);

}  // namespace vantor::bench

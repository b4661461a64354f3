#pragma once

#include <optional>
#include <string>

#include "fileio/io_error.h"

namespace vantor::bench {

// Writes the version-46 twin of a version-59 map from writeVersion59Map: every lump byte at the
// same offset, under a directory of 17 entries of offset then length whose entry 0 is the entity
// lump, followed by a compiler's signature up to where the lumps begin, as real maps of that
// version are laid out. Lumps 0 to 12 and 30 to 32 get entries; the others are bytes no entry
// describes, which the rebuild carries over where they stand.
std::optional<fileio::IoError> writeVersion46Twin(const std::string& map59Path,
                                                  const std::string& path);

}  // namespace vantor::bench

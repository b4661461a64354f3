#pragma once

#include <cstdint>
#include <string>

#include "fileio/byte_source.h"
#include "fileio/io_error.h"

namespace vantor::bsp {

enum class EntityTextLoad { Loaded, TooLarge, ReadFailed };

// Reads the entity text as the new lump holds it: the file's bytes up to the first zero byte, CR
// LF turned into LF in one pass from the left, line feeds at the end removed, then exactly one
// line feed. Only the text is held, never the raw bytes beside it, and reading stops as soon as
// the text is longer than maxLength.
EntityTextLoad loadNewEntityText(fileio::ByteSource& source, std::int64_t maxLength,
                                 std::string& text, fileio::IoError& error);

}  // namespace vantor::bsp

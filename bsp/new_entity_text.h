#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "bsp/entity_text_bytes.h"
#include "fileio/io_error.h"

namespace vantor::bsp {

enum class EntityTextLoad { Loaded, TooLarge, ReadFailed, Changed, WriteStopped };

// The entity text as the new lump holds it: the bytes up to the first zero byte, CR LF turned
// into LF in one pass from the left, line feeds at the end removed, then exactly one line feed.
// It is never held whole: it is read once to measure it and once more to write it, a few blocks
// at once on as many threads, handed on in order.

// The text's length in length; TooLarge as soon as it is longer than maxLength.
EntityTextLoad measureNewEntityText(const EntityTextBytes& bytes, std::int64_t maxLength,
                                    std::int64_t& length, fileio::IoError& error);

// Hands the text, which measured length bytes, to write piece by piece in order; a false from
// write stops the reading (WriteStopped). Changed when the bytes no longer make a text of that
// length: then fewer than length bytes were handed on.
using TextPieceWriter = std::function<bool(const char* piece, std::size_t size)>;
EntityTextLoad writeNewEntityText(const EntityTextBytes& bytes, std::int64_t length,
                                  const TextPieceWriter& write, fileio::IoError& error);

}  // namespace vantor::bsp

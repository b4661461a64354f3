#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "fileio/binary_file.h"
#include "fileio/io_error.h"

namespace vantor::archive {

// A member's bytes packed by raw deflate, waiting in a file without a name for their archive.
struct PackedBytes {
    fileio::InputFile packed;
    std::uint32_t crc = 0;  // of the unpacked bytes, as the archive stores it
    std::int64_t size = 0;  // unpacked
};

// Packs content by deflate at level into a file without a name in folder (name names it in
// errors). The bytes are cut into pieces packed on up to threads threads at once, each piece
// with the 32 KiB before it as its dictionary and ended by a sync flush, the last by the end of
// the stream: laid end to end, the pieces are one deflate stream that any inflater reads, and
// nearly as small as one packed whole. A failure names the file that could not be read or
// written.
std::variant<PackedBytes, fileio::IoError> deflateInPieces(const fileio::InputFile& content,
                                                           const std::string& folder,
                                                           const std::string& name, int level,
                                                           unsigned threads);

}  // namespace vantor::archive

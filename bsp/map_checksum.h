#pragma once

#include <nettle/md4.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "fileio/binary_file.h"
#include "fileio/io_error.h"

namespace vantor::bsp {

// The check sum that the engine takes of a whole map file when it loads it, and that the bots'
// navigation file must carry to be used: the MD4 digest of the file's bytes, its four
// little-endian words XORed into one.
class MapChecksum {
public:
    MapChecksum() { md4_init(&m_context); }
    void update(const void* data, std::size_t size);
    std::int32_t value();

private:
    md4_ctx m_context;
};

// The check sum of a whole file; none, with error set, when it cannot be read to its end.
std::optional<std::int32_t> mapChecksumOf(const fileio::InputFile& map, fileio::IoError& error);

}  // namespace vantor::bsp

/*
 * Computes a map's checksum from MD4, either fed in pieces through update() or over a whole open
 * file in blocks of 1 MiB, so the map need not fit in memory.
 */
#include "bsp/map_checksum.h"

#include <cerrno>
#include <vector>

namespace vantor::bsp {

void MapChecksum::update(const void* data, std::size_t size) {
    md4_update(&m_context, size, static_cast<const std::uint8_t*>(data));
}

// Taking the digest also resets the MD4 context, so call this once, after the last update(); a
// second call would give the checksum of no bytes.
std::int32_t MapChecksum::value() {
    std::uint8_t digest[MD4_DIGEST_SIZE];
    md4_digest(&m_context, sizeof digest, digest);
    std::uint32_t folded = 0;
    for (int word = 0; word < 4; ++word) {
        const std::uint8_t* b = digest + 4 * word;
        folded ^= static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                  static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    return static_cast<std::int32_t>(folded);
}

std::optional<std::int32_t> mapChecksumOf(const fileio::InputFile& map, fileio::IoError& error) {
    MapChecksum checksum;
    std::vector<char> block(1 << 20);
    std::int64_t at = 0;
    while (at < map.size()) {
        const std::int64_t got = map.readAt(block.data(), block.size(), at);
        // Zero bytes before the known size means the file got shorter; no errno goes with that, so
        // EIO stands in.
        if (got <= 0) {
            error = fileio::IoError{map.path(), got < 0 ? errno : EIO};
            return std::nullopt;
        }
        checksum.update(block.data(), static_cast<std::size_t>(got));
        at += got;
    }
    return checksum.value();
}

}  // namespace vantor::bsp

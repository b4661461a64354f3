#include "batch/keyed_hash.h"

#include <bit>
#include <cstring>
#include <random>

namespace vantor::batch {

namespace {

struct Key {
    std::uint64_t k0;
    std::uint64_t k1;
};

const Key& processKey() {
    static const Key key = [] {
        std::random_device device;
        const auto word = [&] { return (std::uint64_t{device()} << 32) ^ std::uint64_t{device()}; };
        return Key{word(), word()};
    }();
    return key;
}

void round(std::uint64_t (&v)[4]) {
    v[0] += v[1];
    v[1] = std::rotl(v[1], 13);
    v[1] ^= v[0];
    v[0] = std::rotl(v[0], 32);
    v[2] += v[3];
    v[3] = std::rotl(v[3], 16);
    v[3] ^= v[2];
    v[0] += v[3];
    v[3] = std::rotl(v[3], 21);
    v[3] ^= v[0];
    v[2] += v[1];
    v[1] = std::rotl(v[1], 17);
    v[1] ^= v[2];
    v[2] = std::rotl(v[2], 32);
}

}  // namespace

KeyedHash::KeyedHash() {
    const Key& key = processKey();
    m_v[0] = key.k0 ^ 0x736f6d6570736575ull;
    m_v[1] = key.k1 ^ 0x646f72616e646f6dull;
    m_v[2] = key.k0 ^ 0x6c7967656e657261ull;
    m_v[3] = key.k1 ^ 0x7465646279746573ull;
}

void KeyedHash::compress(std::uint64_t word) {
    m_v[3] ^= word;
    round(m_v);
    m_v[0] ^= word;
}

void KeyedHash::add(std::string_view bytes) {
    m_length += bytes.size();
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (m_tailBytes != 0 && left > 0) {
        m_tail |= std::uint64_t{static_cast<unsigned char>(*at++)} << (8 * m_tailBytes);
        --left;
        if (++m_tailBytes == 8) {
            compress(m_tail);
            m_tail = 0;
            m_tailBytes = 0;
        }
    }
    for (; left >= 8; at += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        if constexpr (std::endian::native == std::endian::big) {
            word = __builtin_bswap64(word);
        }
        compress(word);
    }
    for (; left > 0; --left) {
        m_tail |= std::uint64_t{static_cast<unsigned char>(*at++)} << (8 * m_tailBytes++);
    }
}

void KeyedHash::addPiece(std::string_view bytes) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    char prefix[4];
    for (int i = 0; i < 4; ++i) {
        prefix[i] = static_cast<char>(length >> (8 * i));
    }
    add(std::string_view(prefix, sizeof prefix));
    add(bytes);
}

std::uint64_t KeyedHash::finish() {
    compress(m_tail | (m_length << 56));
    m_v[2] ^= 0xFF;
    for (int i = 0; i < 3; ++i) {
        round(m_v);
    }
    return m_v[0] ^ m_v[1] ^ m_v[2] ^ m_v[3];
}

}  // namespace vantor::batch

/*
 * Draws one random key on first use and mixes it into each new hash's starting state, so hashes
 * agree only within one process.
 */
#include "batch/keyed_hash.h"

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
        // The device gives 32 bits a call, so two calls fill a word.
        const auto word = [&] { return (std::uint64_t{device()} << 32) ^ std::uint64_t{device()}; };
        return Key{word(), word()};
    }();
    return key;
}

}  // namespace

KeyedHash::KeyedHash() {
    const Key& key = processKey();
    m_v[0] = key.k0 ^ 0x736f6d6570736575ull;
    m_v[1] = key.k1 ^ 0x646f72616e646f6dull;
    m_v[2] = key.k0 ^ 0x6c7967656e657261ull;
    m_v[3] = key.k1 ^ 0x7465646279746573ull;
}

}  // namespace vantor::batch

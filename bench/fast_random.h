#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vantor::bench {

// SplitMix64: deterministic, so every run times the same inputs, and fast enough that making
// 200 MB of lump bytes costs well under a second.
class FastRandom {
public:
    explicit FastRandom(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // In [0, bound); the multiply-shift bias is far below anything a benchmark input notices.
    std::uint32_t below(std::uint32_t bound) {
        return static_cast<std::uint32_t>(((next() >> 32) * bound) >> 32);
    }

    // In [low, high].
    int between(int low, int high) {
        return low + static_cast<int>(below(static_cast<std::uint32_t>(high - low + 1)));
    }

    void fill(char* data, std::size_t size) {
        while (size >= sizeof(std::uint64_t)) {
            const std::uint64_t word = next();
            std::memcpy(data, &word, sizeof word);
            data += sizeof word;
            size -= sizeof word;
        }
        if (size > 0) {
            const std::uint64_t word = next();
            std::memcpy(data, &word, size);
        }
    }

private:
    std::uint64_t m_state;
};

}  // namespace vantor::bench

#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vantor::batch {

// SipHash-1-3 under a key drawn once per process: whoever writes the input cannot know the key,
// so cannot make many different entities share a hash and turn a table of them into a list.
// Inline, for it runs on every pair of both texts of a diff.
class KeyedHash {
public:
    KeyedHash();

    void add(std::string_view bytes) {
        m_length += bytes.size();
        const char* at = bytes.data();
        std::size_t left = bytes.size();
        // Words are read in the machine's byte order: the hash need only agree with itself
        // within one process, and the buffer keeps every byte whatever that order is.
        if (m_tailBytes != 0) {
            const std::size_t take = std::min(8 - m_tailBytes, left);
            std::memcpy(m_tail + m_tailBytes, at, take);
            m_tailBytes += take;
            at += take;
            left -= take;
            if (m_tailBytes < 8) {
                return;
            }
            compress(wordAt(m_tail));
            m_tailBytes = 0;
        }
        for (; left >= 8; at += 8, left -= 8) {
            compress(wordAt(at));
        }
        std::memcpy(m_tail, at, left);
        m_tailBytes = left;
    }

    // A length first, so that the pieces "ab" "c" and "a" "bc" hash apart.
    void addPiece(std::string_view bytes) {
        const auto length = static_cast<std::uint32_t>(bytes.size());
        char prefix[4];
        std::memcpy(prefix, &length, sizeof prefix);
        add(std::string_view(prefix, sizeof prefix));
        add(bytes);
    }

    std::uint64_t finish() {
        // The length in the last byte of the last word, as SipHash has it, so that trailing
        // zero bytes count; the buffer's byte rather than a shift keeps it apart from the data
        // in either byte order.
        std::memset(m_tail + m_tailBytes, 0, 8 - m_tailBytes);
        m_tail[7] = static_cast<unsigned char>(m_length);
        compress(wordAt(m_tail));
        m_v[2] ^= 0xFF;
        for (int i = 0; i < 3; ++i) {
            round();
        }
        return m_v[0] ^ m_v[1] ^ m_v[2] ^ m_v[3];
    }

private:
    template <typename Byte>
    static std::uint64_t wordAt(const Byte* bytes) {
        std::uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    }

    void round() {
        m_v[0] += m_v[1];
        m_v[1] = std::rotl(m_v[1], 13);
        m_v[1] ^= m_v[0];
        m_v[0] = std::rotl(m_v[0], 32);
        m_v[2] += m_v[3];
        m_v[3] = std::rotl(m_v[3], 16);
        m_v[3] ^= m_v[2];
        m_v[0] += m_v[3];
        m_v[3] = std::rotl(m_v[3], 21);
        m_v[3] ^= m_v[0];
        m_v[2] += m_v[1];
        m_v[1] = std::rotl(m_v[1], 17);
        m_v[1] ^= m_v[2];
        m_v[2] = std::rotl(m_v[2], 32);
    }

    void compress(std::uint64_t word) {
        m_v[3] ^= word;
        round();
        m_v[0] ^= word;
    }

    std::uint64_t m_v[4];
    unsigned char m_tail[8] = {};  // bytes not yet in a whole word
    std::size_t m_tailBytes = 0;
    std::uint64_t m_length = 0;
};

}  // namespace vantor::batch

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantor::batch {

// SipHash-1-3 under a key drawn once per process: whoever writes the input cannot know the key,
// so cannot make many different entities share a hash and turn a table of them into a list.
class KeyedHash {
public:
    KeyedHash();

    void add(std::string_view bytes);
    // A length first, so that the pieces of "ab" "c" and "a" "bc" hash apart.
    void addPiece(std::string_view bytes);
    std::uint64_t finish();

private:
    void compress(std::uint64_t word);

    std::uint64_t m_v[4];
    std::uint64_t m_tail = 0;  // bytes not yet in a whole word, low byte first
    std::size_t m_tailBytes = 0;
    std::uint64_t m_length = 0;
};

}  // namespace vantor::batch

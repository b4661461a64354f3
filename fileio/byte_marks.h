#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor::fileio {

// One bit per byte of a block, in 64-bit words, for what entity text is structured by. One pass
// over a block marks them all, and every later step (where a piece ends, whether it holds a zero
// byte, how many quotes it has, where its "\" \"" stands) reads bits instead of bytes.
struct ByteMarks {
    std::uint64_t* lineFeeds;
    std::uint64_t* zeros;
    std::uint64_t* quotes;
    std::uint64_t* separators;  // a quote followed by a space and a quote: "\" \"" starts here
    std::uint64_t* quotePairs;  // a quote with another ten bytes on: "\"classname\"" may start
};

// Marks bytes [0, size) of data, which has room for 64 bytes more, set by the caller up to the end
// of the last word (a reader that marks bytes it never set would branch on unknown values); bits
// from size on are clear.
void markBytes(const char* data, std::size_t size, const ByteMarks& marks);

constexpr std::size_t kNoMark = static_cast<std::size_t>(-1);

// The first marked position in [from, to), or kNoMark.
inline std::size_t firstMark(const std::uint64_t* bits, std::size_t from, std::size_t to) {
    if (from >= to) {
        return kNoMark;
    }
    std::size_t word = from / 64;
    std::uint64_t w = bits[word] & (~std::uint64_t{0} << (from % 64));
    const std::size_t lastWord = (to - 1) / 64;
    while (w == 0) {
        if (word == lastWord) {
            return kNoMark;
        }
        w = bits[++word];
    }
    const std::size_t at = word * 64 + static_cast<std::size_t>(__builtin_ctzll(w));
    return at < to ? at : kNoMark;
}

// Calls f(position) for each marked position in [from, to), in order.
template <typename F>
void forEachMarkIn(const std::uint64_t* bits, std::size_t from, std::size_t to, F&& f) {
    if (from >= to) {
        return;
    }
    const std::size_t last = (to - 1) / 64;
    std::size_t word = from / 64;
    std::uint64_t w = bits[word] & (~std::uint64_t{0} << (from % 64));
    for (;;) {
        while (w != 0) {
            const std::size_t at = word * 64 + static_cast<std::size_t>(__builtin_ctzll(w));
            if (at >= to) {
                return;
            }
            f(at);
            w &= w - 1;
        }
        if (word == last) {
            return;
        }
        w = bits[++word];
    }
}

}  // namespace vantor::fileio

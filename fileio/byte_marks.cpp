/*
 * Turns a block of bytes into bit masks, 64 bytes to a word, with bit i of a word standing for
 * byte i of its chunk. markChunk finds the single bytes, by SSE2 or by a plain loop with the same
 * result. markBytes then combines shifted masks to find patterns of several bytes, finishing each
 * word once the next chunk is known.
 */
#include "fileio/byte_marks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantor::fileio {

namespace {

struct ChunkMarks {
    std::uint64_t lineFeeds, zeros, quotes, spaces;
};

#if defined(__SSE2__)
// Sixteen bytes compared at once; every x86-64 processor has SSE2.
ChunkMarks markChunk(const char* chunk) {
    const auto* p = reinterpret_cast<const __m128i*>(chunk);
    const __m128i part[4] = {_mm_loadu_si128(p), _mm_loadu_si128(p + 1), _mm_loadu_si128(p + 2),
                             _mm_loadu_si128(p + 3)};
    const auto maskOf = [&](char byte) {
        const __m128i v = _mm_set1_epi8(byte);
        std::uint64_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            // Each compare yields 16 bits, moved to their place in the word: byte 3 of part 2
            // becomes bit 35.
            bits |= static_cast<std::uint64_t>(
                        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(part[i], v))))
                    << (16 * i);
        }
        return bits;
    };
    // Zero bytes are rare in entity text: one test of the chunk's smallest byte spares their mask.
    const __m128i smallest =
        _mm_min_epu8(_mm_min_epu8(part[0], part[1]), _mm_min_epu8(part[2], part[3]));
    // The minimum is unsigned, so it is zero exactly when one of the four bytes compared at that
    // position is zero.
    const bool anyZero = _mm_movemask_epi8(_mm_cmpeq_epi8(smallest, _mm_setzero_si128())) != 0;
    return {maskOf('\n'), anyZero ? maskOf('\0') : 0, maskOf('"'), maskOf(' ')};
}
#else
// Other processors: the same bits a byte at a time.
ChunkMarks markChunk(const char* chunk) {
    ChunkMarks marks{};
    for (unsigned i = 0; i < 64; ++i) {
        marks.lineFeeds |= std::uint64_t{chunk[i] == '\n'} << i;
        marks.zeros |= std::uint64_t{chunk[i] == '\0'} << i;
        marks.quotes |= std::uint64_t{chunk[i] == '"'} << i;
        marks.spaces |= std::uint64_t{chunk[i] == ' '} << i;
    }
    return marks;
}
#endif

}  // namespace

void markBytes(const char* data, std::size_t size, const ByteMarks& marks) {
    // For size 70 there are two words and keep is 0x3f, the six valid bits of the last. A multiple
    // of 64 needs its own case, since the shift formula would give 0 and clear a full word.
    const std::size_t words = (size + 63) / 64;
    const std::uint64_t keep =
        size % 64 == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << (size % 64)) - 1;
    // Spaces are needed only one word ahead, for the separators of the word before.
    std::uint64_t spaces = 0;
    for (std::size_t word = 0; word < words; ++word) {
        ChunkMarks chunk = markChunk(data + 64 * word);
        if (word + 1 == words) {
            chunk.lineFeeds &= keep;
            chunk.zeros &= keep;
            chunk.quotes &= keep;
            chunk.spaces &= keep;
        }
        marks.lineFeeds[word] = chunk.lineFeeds;
        marks.zeros[word] = chunk.zeros;
        marks.quotes[word] = chunk.quotes;
        if (word > 0) {
            const std::uint64_t q = marks.quotes[word - 1];
            // Shifting right brings later bytes onto the first quote's bit; the next chunk fills
            // the top. A quote at bit 63 finds its space at bit 0 (shifted by 63) and the second
            // quote at bit 1 (shifted by 62).
            marks.separators[word - 1] =
                q & (spaces >> 1 | chunk.spaces << 63) & (q >> 2 | chunk.quotes << 62);
            marks.quotePairs[word - 1] = q & (q >> 10 | chunk.quotes << 54);
        }
        spaces = chunk.spaces;
    }
    if (words > 0) {
        // No chunk follows the last word, so the shifts bring in zeros and a pattern running past
        // the end is not marked.
        const std::uint64_t q = marks.quotes[words - 1];
        marks.separators[words - 1] = q & spaces >> 1 & q >> 2;
        marks.quotePairs[words - 1] = q & q >> 10;
    }
}

}  // namespace vantor::fileio

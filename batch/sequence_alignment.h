#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace vantor::batch {

// Aligns two sequences of symbols as diff(1) aligns lines: the result lists the positions (in a,
// in b) of the symbols kept, increasing in both; every other symbol of a is removed and every
// other symbol of b added. Common ends are matched first; in between, symbols that occur once in
// each side anchor the alignment (the longest chain of them in order), and the stretches between
// anchors are aligned the same way. A stretch without such anchors is aligned exactly when it is
// small and taken as replaced as a whole otherwise, and the whole work is bounded by a multiple
// of the input's length, so unrelated inputs cost no more than similar ones.
//
// Symbols are numbers below symbolCount.
std::vector<std::pair<std::uint32_t, std::uint32_t>> alignSequences(
    std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, std::uint32_t symbolCount);

// The same alignment as each symbol of a's partner in b, or kNotKept when it is removed: four
// bytes a symbol of a, where the list of pairs takes eight a kept one.
inline constexpr std::uint32_t kNotKept = static_cast<std::uint32_t>(-1);
std::vector<std::uint32_t> alignedPartners(std::span<const std::uint32_t> a,
                                           std::span<const std::uint32_t> b,
                                           std::uint32_t symbolCount);

}  // namespace vantor::batch

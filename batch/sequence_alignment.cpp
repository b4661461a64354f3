#include "batch/sequence_alignment.h"

#include <algorithm>

namespace vantor::batch {

namespace {

using Match = std::pair<std::uint32_t, std::uint32_t>;

// Stretches whose two lengths multiply to at most this are aligned exactly, by a table.
constexpr std::uint64_t kExactCells = 1u << 20;
// Work allowed per symbol of the input before the rest is taken as replaced.
constexpr std::uint64_t kWorkPerSymbol = 64;

struct Stretch {
    std::uint32_t aLo, aHi, bLo, bHi;
};

class Aligner {
public:
    Aligner(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
            std::uint32_t symbolCount)
        : m_a(a),
          m_b(b),
          m_stamp(symbolCount, 0),
          m_counts(symbolCount),
          m_posB(symbolCount),
          m_budget(kWorkPerSymbol * (a.size() + b.size()) + kExactCells),
          m_partner(a.size(), kNone) {}

    std::vector<std::uint32_t> partners() && {
        std::vector<Stretch> todo{
            {0, static_cast<std::uint32_t>(m_a.size()), 0, static_cast<std::uint32_t>(m_b.size())}};
        while (!todo.empty()) {
            Stretch s = todo.back();
            todo.pop_back();
            align(s, todo);
        }
        return std::move(m_partner);
    }

private:
    void keep(std::uint32_t i, std::uint32_t j) { m_partner[i] = j; }

    void spend(std::uint64_t work) { m_budget = work >= m_budget ? 0 : m_budget - work; }

    void align(Stretch s, std::vector<Stretch>& todo) {
        while (s.aLo < s.aHi && s.bLo < s.bHi && m_a[s.aLo] == m_b[s.bLo]) {
            keep(s.aLo++, s.bLo++);
        }
        while (s.aLo < s.aHi && s.bLo < s.bHi && m_a[s.aHi - 1] == m_b[s.bHi - 1]) {
            --s.aHi;
            keep(s.aHi, --s.bHi);
        }
        const std::uint64_t aLength = s.aHi - s.aLo;
        const std::uint64_t bLength = s.bHi - s.bLo;
        if (aLength == 0 || bLength == 0 || m_budget == 0) {
            return;
        }
        spend(aLength + bLength);
        if (anchor(s, todo)) {
            return;
        }
        if (aLength * bLength <= kExactCells && aLength * bLength <= m_budget) {
            spend(aLength * bLength);
            alignExactly(s);
        }
    }

    // Splits the stretch at the longest in-order chain of symbols found once on each side.
    bool anchor(const Stretch& s, std::vector<Stretch>& todo) {
        ++m_round;
        for (std::uint32_t i = s.aLo; i < s.aHi; ++i) {
            count(m_a[i]).first++;
        }
        for (std::uint32_t j = s.bLo; j < s.bHi; ++j) {
            count(m_b[j]).second++;
            m_posB[m_b[j]] = j;
        }
        std::vector<Match> unique;
        unique.reserve(s.aHi - s.aLo);
        for (std::uint32_t i = s.aLo; i < s.aHi; ++i) {
            const auto& [inA, inB] = count(m_a[i]);
            if (inA == 1 && inB == 1) {
                unique.emplace_back(i, m_posB[m_a[i]]);
            }
        }
        if (unique.empty()) {
            return false;
        }
        const std::vector<Match> chain = longestIncreasingChain(std::move(unique));
        Stretch rest = s;
        const auto later = [&](const Stretch& between) {
            // Most anchors of similar texts stand side by side, with nothing between them.
            if (between.aLo < between.aHi || between.bLo < between.bHi) {
                todo.push_back(between);
            }
        };
        for (const Match& m : chain) {
            later({rest.aLo, m.first, rest.bLo, m.second});
            keep(m.first, m.second);
            rest.aLo = m.first + 1;
            rest.bLo = m.second + 1;
        }
        later(rest);
        return true;
    }

    std::pair<std::uint32_t, std::uint32_t>& count(std::uint32_t symbol) {
        // A stamp per symbol spares clearing every count for each stretch.
        if (m_stamp[symbol] != m_round) {
            m_stamp[symbol] = m_round;
            m_counts[symbol] = {0, 0};
        }
        return m_counts[symbol];
    }

    // Patience sorting over the b positions of matches sorted by a position.
    static std::vector<Match> longestIncreasingChain(std::vector<Match> matches) {
        // Texts that differ a little keep their order: then every match is in the chain.
        if (std::is_sorted(matches.begin(), matches.end(),
                           [](const Match& x, const Match& y) { return x.second < y.second; })) {
            return matches;
        }
        std::vector<std::uint32_t> tops;  // index into matches of each pile's top
        std::vector<std::int64_t> previous(matches.size(), -1);
        for (std::uint32_t k = 0; k < matches.size(); ++k) {
            const auto pile = std::lower_bound(
                tops.begin(), tops.end(), matches[k].second,
                [&](std::uint32_t top, std::uint32_t b) { return matches[top].second < b; });
            if (pile != tops.begin()) {
                previous[k] = *(pile - 1);
            }
            if (pile == tops.end()) {
                tops.push_back(k);
            } else {
                *pile = k;
            }
        }
        std::vector<Match> chain;
        for (std::int64_t k = tops.empty() ? -1 : tops.back(); k >= 0;
             k = previous[static_cast<std::size_t>(k)]) {
            chain.push_back(matches[static_cast<std::size_t>(k)]);
        }
        std::reverse(chain.begin(), chain.end());
        return chain;
    }

    // The longest common subsequence by the classic table, for a small stretch.
    void alignExactly(const Stretch& s) {
        const std::size_t n = s.aHi - s.aLo;
        const std::size_t m = s.bHi - s.bLo;
        std::vector<std::uint32_t> table((n + 1) * (m + 1), 0);
        const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
            return table[i * (m + 1) + j];
        };
        for (std::size_t i = n; i-- > 0;) {
            for (std::size_t j = m; j-- > 0;) {
                at(i, j) = m_a[s.aLo + i] == m_b[s.bLo + j] ? at(i + 1, j + 1) + 1
                                                            : std::max(at(i + 1, j), at(i, j + 1));
            }
        }
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < n && j < m) {
            if (m_a[s.aLo + i] == m_b[s.bLo + j]) {
                keep(s.aLo + static_cast<std::uint32_t>(i), s.bLo + static_cast<std::uint32_t>(j));
                ++i;
                ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    }

    std::span<const std::uint32_t> m_a;
    std::span<const std::uint32_t> m_b;
    std::vector<std::uint32_t> m_stamp;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_counts;  // in a, in b
    std::vector<std::uint32_t> m_posB;
    std::uint32_t m_round = 0;
    std::uint64_t m_budget;
    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
    std::vector<std::uint32_t> m_partner;  // for each symbol of a, its match in b, or kNone
};

}  // namespace

std::vector<std::uint32_t> alignedPartners(std::span<const std::uint32_t> a,
                                           std::span<const std::uint32_t> b,
                                           std::uint32_t symbolCount) {
    return Aligner(a, b, symbolCount).partners();
}

std::vector<Match> alignSequences(std::span<const std::uint32_t> a,
                                  std::span<const std::uint32_t> b, std::uint32_t symbolCount) {
    // Stretches finish in no particular order; the partner of each kept symbol of a, read front
    // to back, gives the matches in order.
    const std::vector<std::uint32_t> partners = alignedPartners(a, b, symbolCount);
    std::vector<Match> matches;
    for (std::uint32_t i = 0; i < partners.size(); ++i) {
        if (partners[i] != kNotKept) {
            matches.emplace_back(i, partners[i]);
        }
    }
    return matches;
}

}  // namespace vantor::batch

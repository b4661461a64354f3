/*
 * Narrows a rule set to the few rules worth testing against one entity, using hash tables built
 * once. The constructor first files pattern pairs in m_everyPair, then picks one pair per eligible
 * rule for m_onePair by the list lengths of that finished first table, so its two passes cannot be
 * merged. For an entity, candidates picks one table by whether a key repeats, looks up each pair,
 * and lets hit count until a rule has what it needs. The counters and buffers are members that
 * each call overwrites, so calls on one index must not overlap.
 */
#include "batch/rule_index.h"

#include <algorithm>
#include <limits>

#include "entities/ascii_case.h"

namespace vantor::batch {

using entities::asciiLower;
using entities::equalsIgnoringAsciiCase;

namespace {

// "Origin" and "origin" must hash alike because matching ignores case: a hash that told them apart
// would lose a candidate, while a collision only adds one.
std::uint64_t hashIgnoringCase(std::string_view bytes, std::uint64_t h) {
    constexpr std::uint64_t kPrime = 0x100000001B3ull;
    for (const char c : bytes) {
        // Without the unsigned cast, a byte above 127 would be sign-extended where char is signed
        // and disturb the upper bits of h too.
        h = (h ^ static_cast<unsigned char>(asciiLower(c))) * kPrime;
    }
    return h;
}

constexpr std::uint64_t kKeySeed = 0xCBF29CE484222325ull;
constexpr std::uint64_t kValueSeed = 0x84222325CBF29CE4ull;

std::uint64_t keyHash(std::string_view key) {
    return hashIgnoringCase(key, kKeySeed);
}

std::uint64_t pairHash(std::uint64_t keyHash, std::string_view value) {
    const std::uint64_t h = hashIgnoringCase(value, kValueSeed) ^ (keyHash * 0x9E3779B97F4A7C15ull);
    return h ^ (h >> 31);
}

// Compares the keys themselves, not their hashes: a false "same" would keep a modify rule out of
// m_onePair and lose its matches.
bool keysDiffer(const EntityPattern& pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        for (std::size_t j = i + 1; j < pattern.size(); ++j) {
            if (equalsIgnoringAsciiCase(pattern[i].key, pattern[j].key)) {
                return false;
            }
        }
    }
    return true;
}

// Equal hashes for unequal keys only send the entity the slower way.
bool repeats(std::vector<std::uint64_t>& keys) {
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

// The result lets the constructor count a mask's distinct pairs. Appending in rising order also
// keeps the list sorted for the binary search in hit.
bool addRule(std::vector<std::uint32_t>& filed, std::uint32_t rule) {
    // Rules come in order, so a rule that names one pair twice is filed once.
    if (filed.empty() || filed.back() != rule) {
        filed.push_back(rule);
        return true;
    }
    return false;
}

}  // namespace

bool RuleIndex::Filing::file(const PairPattern& wanted, std::uint32_t rule) {
    const std::uint64_t key = keyHash(wanted.key);
    if (!wanted.value.isRegex()) {
        return addRule(rulesByPair[pairHash(key, wanted.value.text())], rule);
    }
    KeyExpressions& expressions = expressionsByKey[key];
    // An expression of the whole value and one searched for in it are two, whatever their text.
    std::string text = wanted.value.text();
    text += wanted.value.isWhole() ? '\x01' : '\x00';
    // The next free index in rules doubles as the expression's number in the set, so the two must
    // grow together.
    auto [known, added] = expressions.byText.emplace(std::move(text), expressions.rules.size());
    if (added) {
        expressions.set.add(wanted.value);
        expressions.rules.emplace_back();
    }
    return addRule(expressions.rules[known->second], rule);
}

void RuleIndex::Filing::compile() {
    for (auto& [key, expressions] : expressionsByKey) {
        expressions.set.compile();
    }
}

RuleIndex::RuleIndex(const RuleSet& rules)
    : m_hits(rules.size(), 0), m_countedFor(rules.size(), 0) {
    m_everyPair.needed.assign(rules.size(), 0);
    m_onePair.needed.assign(rules.size(), 0);
    const auto canHit = [](const PairPattern& wanted) { return !wanted.value.matchesNothing(); };
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const Rule& rule = rules.rules[r];
        // An add: block matches nothing: it makes an entity.
        if (rule.section == RuleSection::Add) {
            continue;
        }
        const auto id = static_cast<std::uint32_t>(r);
        if (rule.dialect == RuleDialect::Modify) {
            // Pairs that cannot hit still count: a pattern of two with one such pair needs two
            // hits, which two entity pairs matching the other one can give. An empty pattern is
            // filed nowhere and is never a candidate.
            m_everyPair.needed[r] = static_cast<std::uint32_t>(rule.match.size());
            for (const PairPattern& wanted : rule.match) {
                if (canHit(wanted)) {
                    m_everyPair.file(wanted, id);
                }
            }
            continue;
        }
        // A mask needs each of its pairs, and a key it wants absent is found by no pair. An
        // entity pair hits each distinct pair of the mask it meets once.
        if (!std::all_of(rule.match.begin(), rule.match.end(), [&](const PairPattern& wanted) {
                return wanted.absent || canHit(wanted);
            })) {
            continue;
        }
        std::uint32_t distinct = 0;
        for (const PairPattern& wanted : rule.match) {
            if (!wanted.absent && m_everyPair.file(wanted, id)) {
                ++distinct;
            }
        }
        // A mask that names a=1 twice files it once and needs 1; asking for 2 would lose an entity
        // with a single a=1.
        m_everyPair.needed[r] = distinct;
        if (distinct == 0) {
            m_always.push_back(id);
        }
    }
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const Rule& rule = rules.rules[r];
        const bool everyPairNeeded = rule.dialect == RuleDialect::Modify;
        // With all keys different, an entity cannot fill a modify pattern that repeats a key, but
        // one of its pairs may answer two pairs of a mask, so only the modify form is tested for
        // this.
        if (rule.section == RuleSection::Add || (everyPairNeeded && !keysDiffer(rule.match)) ||
            m_everyPair.needed[r] == 0 ||
            !std::all_of(rule.match.begin(), rule.match.end(), [&](const PairPattern& wanted) {
                return (!everyPairNeeded && wanted.absent) || canHit(wanted);
            })) {
            continue;
        }
        // The literal filed with the fewest rules; an expression only when there is none.
        const PairPattern* anchor = nullptr;
        std::size_t fewest = std::numeric_limits<std::size_t>::max();
        for (const PairPattern& wanted : rule.match) {
            // This default lets an expression become the anchor when there is none yet. A literal
            // filed with 7 rules then still replaces it, as 7 is far below the limit.
            std::size_t filed = fewest - 1;
            if (wanted.absent) {
                continue;
            }
            if (!wanted.value.isRegex()) {
                filed = m_everyPair.rulesByPair[pairHash(keyHash(wanted.key), wanted.value.text())]
                            .size();
            } else if (anchor != nullptr) {
                continue;
            }
            if (filed < fewest) {
                fewest = filed;
                anchor = &wanted;
            }
        }
        if (anchor != nullptr) {
            m_onePair.needed[r] = 1;
            m_onePair.file(*anchor, static_cast<std::uint32_t>(r));
        }
    }
    m_everyPair.compile();
    m_onePair.compile();
}

std::size_t RuleIndex::hit(const Filing& filing, const std::vector<std::uint32_t>& filed,
                           std::size_t first, std::vector<std::uint32_t>& out) {
    // Rules before first are skipped and do not count as work.
    const auto from = std::lower_bound(filed.begin(), filed.end(), first);
    for (auto it = from; it != filed.end(); ++it) {
        const std::uint32_t r = *it;
        if (m_countedFor[r] != m_round) {
            m_countedFor[r] = m_round;
            m_hits[r] = 0;
        }
        // A pair may hit one rule twice (by a literal and an expression): that only adds
        // candidates.
        if (++m_hits[r] == filing.needed[r]) {
            out.push_back(r);
        }
    }
    return static_cast<std::size_t>(filed.end() - from);
}

std::size_t RuleIndex::candidates(const std::vector<entities::KeyValue>& pairs, std::size_t first,
                                  std::vector<std::uint32_t>& out) {
    out.clear();
    std::size_t work = pairs.size();
    for (auto it = std::lower_bound(m_always.begin(), m_always.end(), first); it != m_always.end();
         ++it) {
        out.push_back(*it);
        ++work;
    }
    // After the counter wraps to 0, old stamps could equal new rounds and revive stale hits, so
    // they are cleared and 0 stays free to mean not counted.
    if (++m_round == 0) {
        std::fill(m_countedFor.begin(), m_countedFor.end(), 0);
        m_round = 1;
    }
    m_keys.clear();
    for (const entities::KeyValue& pair : pairs) {
        m_keys.push_back(keyHash(pair.key));
    }
    // Sorting needs a copy, since m_keys[i] must remain the hash of pairs[i] for the lookups
    // below.
    m_sortedKeys = m_keys;
    Filing& filing = repeats(m_sortedKeys) ? m_everyPair : m_onePair;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto found = filing.rulesByPair.find(pairHash(m_keys[i], pairs[i].value));
        if (found != filing.rulesByPair.end()) {
            work += hit(filing, found->second, first, out);
        }
        if (filing.expressionsByKey.empty()) {
            continue;
        }
        const auto expressions = filing.expressionsByKey.find(m_keys[i]);
        if (expressions == filing.expressionsByKey.end()) {
            continue;
        }
        expressions->second.set.matching(pairs[i].value, m_matching);
        for (const int e : m_matching) {
            work += hit(filing, expressions->second.rules[static_cast<std::size_t>(e)], first, out);
        }
    }
    // Hits arrive grouped by entity pair, so rule order is restored here. There are no duplicates
    // to drop, as rules in m_always are filed nowhere.
    std::sort(out.begin(), out.end());
    return work;
}

}  // namespace vantor::batch

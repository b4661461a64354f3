#include "batch/rule_index.h"

#include <algorithm>

#include "batch/ascii.h"

namespace vantor::batch {

namespace {

std::uint64_t hashIgnoringCase(std::string_view bytes, std::uint64_t h) {
    constexpr std::uint64_t kPrime = 0x100000001B3ull;
    for (const char c : bytes) {
        h = (h ^ static_cast<unsigned char>(asciiLower(c))) * kPrime;
    }
    return h;
}

constexpr std::uint64_t kKeySeed = 0xCBF29CE484222325ull;
constexpr std::uint64_t kValueSeed = 0x84222325CBF29CE4ull;

std::uint64_t keyHash(std::string_view key) {
    return hashIgnoringCase(key, kKeySeed);
}

std::uint64_t pairHash(std::string_view key, std::string_view value) {
    const std::uint64_t h =
        hashIgnoringCase(value, kValueSeed) ^ (keyHash(key) * 0x9E3779B97F4A7C15ull);
    return h ^ (h >> 31);
}

}  // namespace

RuleIndex::RuleIndex(const RuleSet& rules)
    : m_needed(rules.size(), 0), m_hits(rules.size(), 0), m_countedFor(rules.size(), 0) {
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const Rule& rule = rules.rules[r];
        if (rule.section == RuleSection::Add) {
            continue;  // matches nothing: it makes an entity
        }
        const auto number = static_cast<std::uint32_t>(r);
        m_needed[r] = static_cast<std::uint32_t>(rule.match.size());
        for (const PairPattern& wanted : rule.match) {
            if (wanted.value.matchesNothing()) {
                continue;
            }
            if (!wanted.value.isRegex()) {
                file(m_rulesByPair[pairHash(wanted.key, wanted.value.text())], number);
                continue;
            }
            KeyExpressions& expressions = m_expressionsByKey[keyHash(wanted.key)];
            auto [known, added] =
                expressions.byText.emplace(wanted.value.text(), expressions.rules.size());
            if (added) {
                expressions.set.add(wanted.value);
                expressions.rules.emplace_back();
            }
            file(expressions.rules[known->second], number);
        }
    }
    for (auto& [key, expressions] : m_expressionsByKey) {
        expressions.set.compile();
    }
}

void RuleIndex::file(std::vector<std::uint32_t>& filed, std::uint32_t rule) {
    // Rules come in order, so a rule that names one pair twice is filed once.
    if (filed.empty() || filed.back() != rule) {
        filed.push_back(rule);
    }
}

void RuleIndex::hit(const std::vector<std::uint32_t>& filed, std::size_t first,
                    std::vector<std::uint32_t>& out) {
    for (auto it = std::lower_bound(filed.begin(), filed.end(), first); it != filed.end(); ++it) {
        const std::uint32_t r = *it;
        if (m_countedFor[r] != m_round) {
            m_countedFor[r] = m_round;
            m_hits[r] = 0;
        }
        // A pair may hit one rule twice (by a literal and an expression): that only adds
        // candidates.
        if (++m_hits[r] == m_needed[r]) {
            out.push_back(r);
        }
    }
}

void RuleIndex::candidates(const std::vector<entities::KeyValue>& pairs, std::size_t first,
                           std::vector<std::uint32_t>& out) {
    out.clear();
    if (++m_round == 0) {
        std::fill(m_countedFor.begin(), m_countedFor.end(), 0);
        m_round = 1;
    }
    for (const entities::KeyValue& pair : pairs) {
        if (const auto found = m_rulesByPair.find(pairHash(pair.key, pair.value));
            found != m_rulesByPair.end()) {
            hit(found->second, first, out);
        }
        if (m_expressionsByKey.empty()) {
            continue;
        }
        const auto found = m_expressionsByKey.find(keyHash(pair.key));
        if (found == m_expressionsByKey.end()) {
            continue;
        }
        KeyExpressions& expressions = found->second;
        expressions.set.matching(pair.value, m_matching);
        for (const int e : m_matching) {
            hit(expressions.rules[static_cast<std::size_t>(e)], first, out);
        }
    }
    std::sort(out.begin(), out.end());
}

}  // namespace vantor::batch

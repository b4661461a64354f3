#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/rule_file.h"
#include "batch/value_matcher.h"
#include "entities/entity_model.h"

namespace vantor::batch {

// Finds the rules whose pattern an entity's pairs could fill without trying each rule: a file of
// ten thousand blocks over a hundred thousand entities would otherwise take a billion tries.
//
// Pattern pairs are filed: a literal under its key and value, an expression under its key, where
// the expressions of one key run together in one pass over a value. A rule is a candidate once
// as many of the entity's pairs hit its files as it needs. An entity whose keys all differ can
// only match a pattern whose keys all differ, and only by hitting every pair of it, so for such
// an entity one pair of each such rule is enough: the one filed with the fewest other rules.
// Other entities look at every pair of every rule. Hash collisions only add candidates, which
// the pattern's own test then turns away.
class RuleIndex {
public:
    explicit RuleIndex(const RuleSet& rules);

    // The rules from first on that may match pairs, in order, into out. Returns the work it took,
    // in rules looked at, so that a caller can tell when trying every rule would cost less.
    std::size_t candidates(const std::vector<entities::KeyValue>& pairs, std::size_t first,
                           std::vector<std::uint32_t>& out);

private:
    struct KeyExpressions {
        ExpressionSet set;
        std::map<std::string, std::size_t> byText;      // one entry per distinct expression
        std::vector<std::vector<std::uint32_t>> rules;  // by the expression's index in set
    };
    struct Filing {
        std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> rulesByPair;
        std::unordered_map<std::uint64_t, KeyExpressions> expressionsByKey;
        std::vector<std::uint32_t> needed;  // hits a rule needs; 0 for one never filed

        // True when the pair was filed for the rule for the first time.
        bool file(const PairPattern& wanted, std::uint32_t rule);
        void compile();
    };

    std::size_t hit(const Filing& filing, const std::vector<std::uint32_t>& filed,
                    std::size_t first, std::vector<std::uint32_t>& out);

    Filing m_everyPair;
    Filing m_onePair;
    // Masks of the replace form that need no pair (empty, or of keys the entity lacks): every
    // entity is a candidate.
    std::vector<std::uint32_t> m_always;
    // Hits of the current entity, valid where m_countedFor holds the current round.
    std::vector<std::uint32_t> m_hits;
    std::vector<std::uint32_t> m_countedFor;
    std::uint32_t m_round = 0;
    std::vector<int> m_matching;
    std::vector<std::uint64_t> m_keys;
    std::vector<std::uint64_t> m_sortedKeys;
};

}  // namespace vantor::batch

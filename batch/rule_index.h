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
// Every literal pattern pair is filed under its key and value, and every expression under its
// key, where the expressions of one key are run together in one pass over a value. A rule is a
// candidate once as many of the entity's pairs hit it as its pattern has pairs. Hash collisions
// only add candidates, which the pattern's own test then turns away.
class RuleIndex {
public:
    explicit RuleIndex(const RuleSet& rules);

    // The rules from first on that may match pairs, in order, into out.
    void candidates(const std::vector<entities::KeyValue>& pairs, std::size_t first,
                    std::vector<std::uint32_t>& out);

private:
    struct KeyExpressions {
        ExpressionSet set;
        std::map<std::string, std::size_t> byText;      // one entry per distinct expression
        std::vector<std::vector<std::uint32_t>> rules;  // by the expression's index in set
    };

    void file(std::vector<std::uint32_t>& filed, std::uint32_t rule);
    void hit(const std::vector<std::uint32_t>& filed, std::size_t first,
             std::vector<std::uint32_t>& out);

    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> m_rulesByPair;
    std::unordered_map<std::uint64_t, KeyExpressions> m_expressionsByKey;
    std::vector<std::uint32_t> m_needed;  // hits a rule needs: its pattern's size
    // Hits of the current entity, valid where m_countedFor holds the current round.
    std::vector<std::uint32_t> m_hits;
    std::vector<std::uint32_t> m_countedFor;
    std::uint32_t m_round = 0;
    std::vector<int> m_matching;
};

}  // namespace vantor::batch

#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "entities/entity_model.h"
#include "batch/rule_file.h"

namespace vantor::batch {

// Finds the rules whose pattern an entity's pairs could fill without trying each rule: a file of
// ten thousand blocks over a hundred thousand entities would otherwise take a billion tries.
// Every pattern pair is filed under its key and value (an expression under its key alone), and
// a rule is a candidate once as many of the entity's pairs hit its files as its pattern has
// pairs. Hash collisions only add candidates, which the pattern's own test then turns away.
class RuleIndex {
public:
    explicit RuleIndex(const RuleSet& rules);

    // The rules from first on that may match pairs, in order, into out.
    void candidates(const std::vector<entities::KeyValue>& pairs, std::size_t first,
                    std::vector<std::uint32_t>& out);

private:
    void hit(std::uint64_t hash, std::size_t first, std::vector<std::uint32_t>& out);

    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> m_rulesByPair;
    std::vector<std::uint32_t> m_needed;  // hits a rule needs: its pattern's size
    // Hits of the current entity, valid where m_countedFor holds the current round.
    std::vector<std::uint32_t> m_hits;
    std::vector<std::uint32_t> m_countedFor;
    std::uint32_t m_round = 0;
};

}  // namespace vantor::batch

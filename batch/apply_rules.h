#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/rule_file.h"
#include "entities/entity_model.h"

namespace vantor::batch {

// The entity model is the core's; apply and diff read it.
using entities::EntityText;
using entities::KeyValue;

struct RuleCounts {
    std::int64_t removed = 0;
    std::int64_t changed = 0;
    std::int64_t added = 0;
};

struct ApplyReport {
    std::int64_t entitiesBefore = 0;
    std::int64_t entitiesAfter = 0;
    // Entities: a changed one counts once however many rules changed it.
    std::int64_t removed = 0;
    std::int64_t changed = 0;
    std::int64_t added = 0;
    std::vector<RuleCounts> perRule;  // by the rule's number in file order

    bool changesAnything() const { return removed != 0 || changed != 0 || added != 0; }
};

// Applies the rules to the text's entities: filters first, then modifications, then additions,
// each section in file order. When output is given it receives the new text in the exported form:
// every entity that ends as it began with its bytes as they were read, a changed one as
// "key" "value" lines in its own order with inserted pairs last, added ones after the last whole
// entity, then the text's tail.
ApplyReport applyRules(const RuleSet& rules, const EntityText& text, std::string* output);

// The pair pattern's test: the entity holds, for each of its pairs, a pair whose key equals it
// ignoring ASCII case and whose value matches.
bool matchesPattern(const EntityPattern& pattern, const std::vector<KeyValue>& pairs);

}  // namespace vantor::batch

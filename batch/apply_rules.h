#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/rule_file.h"
#include "entities/entity_model.h"

namespace vantor::batch {

// The entity model is the core's; apply and diff read it.
using entities::EntityText;
using entities::KeyValue;

// What one rule did. Entities are numbered as the text holds them, from 0; an added entity takes
// the next number after the text's, in the order the entities were added.
struct RuleLog {
    std::int64_t removed = 0;  // filter:
    std::int64_t added = 0;    // add:
    std::int64_t matched = 0;  // modify: the entities its match: pattern matched
    std::int64_t changed = 0;  // modify: those of them it made different
    // modify: so that a user sees why a rule did nothing
    std::int64_t deleteMissing = 0;     // a delete: pair whose key the entity does not have
    std::int64_t replaceMissing = 0;    // a replace: pair whose key the entity does not have
    std::vector<std::int64_t> touched;  // the first kMaxTouchedListed entities matched
};

// A rule that matches every entity of a large text would otherwise keep a number for each.
constexpr std::size_t kMaxTouchedListed = 100;

struct ApplyReport {
    std::int64_t entitiesBefore = 0;
    std::int64_t entitiesAfter = 0;
    // Entities of the text: a changed one counts once however many rules changed it, and one
    // that ends as it began is not changed. Added ones count as added even when rules changed
    // them; an added one a filter removed counts as removed too.
    std::int64_t removed = 0;
    std::int64_t changed = 0;
    std::int64_t added = 0;
    std::vector<RuleLog> perRule;  // by the rule's index in RuleSet::rules

    bool changesAnything() const { return removed != 0 || changed != 0 || added != 0; }
};

// Runs the rules on a text's entities one at a time, as the reading gives them (see applyRules).
// The output is made as it goes: an entity that ends as it began is noted by its place in the
// input text, which the caller keeps; only changed and added entities are held as new text.
class RuleApplier final : public entities::EntityReceiver {
public:
    RuleApplier(const RuleSet& rules, bool makesOutput);
    ~RuleApplier() override;
    RuleApplier(const RuleApplier&) = delete;
    RuleApplier& operator=(const RuleApplier&) = delete;

    void entity(std::size_t begin, std::string_view bytes,
                const std::vector<KeyValue>& pairs) override;
    // After the text's last entity: runs the add: blocks and settles the counts.
    ApplyReport finish();

    // Receives each entity of the output once it is settled: those of the text as they are
    // read, added ones from finish(); atStart for one added before every other entity.
    using ResultSink = std::function<void(bool atStart, const std::vector<KeyValue>& pairs)>;
    void onResult(ResultSink sink);

    // The output's pieces in order, the input text's bytes and tail given: text must be the text
    // the entities were read from.
    std::vector<std::string_view> outputParts(std::string_view text, std::string_view tail) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Runs the rules on the text's entities as servers do: each block in turn over every entity
// there is when it comes, so that an add: block's entity meets the blocks after it. When output
// is given it receives the new text in the exported form: every entity that ends as it began
// with its bytes as they were read, a changed one as "key" "value" lines in its own order with
// inserted pairs last, added ones after the last whole entity, then the text's tail.
ApplyReport applyRules(const RuleSet& rules, const EntityText& text, std::string* output);

// Runs a modify: block's changes on pairs as apply does; true when they came out different.
bool modifyPairs(const Rule& rule, std::vector<KeyValue>& pairs);

// Whether the rule's pattern matches the pairs, as its form reads a pattern.
bool ruleMatches(const Rule& rule, const std::vector<KeyValue>& pairs);

// The pattern's test: the pairs that match some pair of the pattern (the key equal ignoring
// ASCII case, the value matching) number at least the pattern's size.
bool matchesPattern(const EntityPattern& pattern, const std::vector<KeyValue>& pairs);

}  // namespace vantor::batch

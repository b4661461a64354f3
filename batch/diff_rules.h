#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "batch/diff_side.h"
#include "batch/entity_diff.h"
#include "batch/rule_file.h"

namespace vantor::batch {

// One block of a rule file made from a diff. Pairs are views into the two sides' texts.
struct DiffRuleBlock {
    enum class Kind { Filter, Modify, Add };
    Kind kind = Kind::Filter;
    std::size_t a = 0;            // the entity in A (Filter, Modify), from 0
    std::size_t b = 0;            // in B (Modify, Add)
    std::vector<KeyValue> match;  // Filter, Modify: the fewest pairs that tell the entity apart
    // Modify in the "key" "value" form: delete:, replace:, insert:; Add: the entity's pairs.
    std::vector<KeyValue> remove;
    std::vector<KeyValue> replace;
    std::vector<KeyValue> insert;
    std::vector<KeyValue> set;  // Modify in the key=value form: with:, an empty value removes
    // Why the block cannot stand in the file (it is written commented out), or empty.
    std::string problem;
    bool unique = true;  // false: no set of the entity's pairs matches it alone
};

struct DiffRules {
    RuleDialect dialect = RuleDialect::Modify;
    std::vector<DiffRuleBlock> blocks;  // in the order they run: filters, modifies, adds
    std::size_t problems = 0;           // blocks that could not stand
    // B's entities by number in the order the rules give them: those kept from A in A's order,
    // then the added ones in B's (a worldspawn the form adds before all others first).
    std::vector<std::size_t> order;
    std::size_t addedAtEnd = 0;   // added entities that B has before some kept one
    std::size_t keptInPlace = 0;  // entities B moved that stay where A has them

    bool givesBOrder() const { return addedAtEnd == 0 && keptInPlace == 0; }
};

// How far the rules go to give B's order. Servers append added entities, so B's order itself
// means adding again every entity of B from the first that A lacks on, its partner filtered.
enum class RuleOrder {
    KeepInPlace,  // A's entities that B keeps stay where they are; added ones come at the end
    Exact,        // B's order, entity for entity
};

// The blocks that, run on A's entities in turn, give B's: a filter for each entity of A that B
// lacks, a modify for each changed one, an add for each one B has more. Kept in place, an entity
// B only moved needs no block, and one the form cannot change in place is filtered and added.
// B's first entity, a worldspawn, stays first in either order.
DiffRules planDiffRules(const DiffSide& a, const DiffSide& b, const EntityDiff& diff,
                        RuleDialect dialect, RuleOrder order = RuleOrder::KeepInPlace);

// The sentence that says how the order the rules give differs from B's, A and B named as given;
// empty when it is B's.
std::string orderNote(const DiffRules& rules, const std::string& nameA, const std::string& nameB);

// The rule file's text of the blocks; comment lines name each block's entity. names are how the
// header names A and B.
std::string ruleFileText(const DiffRules& rules, const DiffSide& a, const DiffSide& b,
                         const std::string& nameA, const std::string& nameB);

// Runs text, read in rules.dialect, on A's entities and compares the result with B's in
// rules.order, entity for entity and pair for pair. Empty when they are the same; else what
// differs, a sentence.
std::string checkDiffRules(const std::string& text, const DiffRules& rules, const DiffSide& a,
                           const DiffSide& b);

}  // namespace vantor::batch

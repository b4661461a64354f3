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
};

// The blocks that, run on A's entities in turn, give B's: a filter for each entity of A that B
// lacks, a modify for each changed one, an add for each one B has more. Added entities can only
// go after the others, so from the first entity of B that A lacks (or that cannot be changed in
// place) on, B's entities are added, their partners in A removed.
DiffRules planDiffRules(const DiffSide& a, const DiffSide& b, const EntityDiff& diff,
                        RuleDialect dialect);

// The rule file's text of the blocks; comment lines name each block's entity. names are how the
// header names A and B.
std::string ruleFileText(const DiffRules& rules, const DiffSide& a, const DiffSide& b,
                         const std::string& nameA, const std::string& nameB);

// Runs text, read in rules.dialect, on A's entities and compares the result with B's, entity
// for entity and pair for pair. Empty when they are the same; else what differs, a sentence.
std::string checkDiffRules(const std::string& text, RuleDialect dialect, const DiffSide& a,
                           const DiffSide& b);

}  // namespace vantor::batch

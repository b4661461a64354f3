#pragma once

#include <string_view>
#include <vector>

#include "batch/rule_file.h"

namespace vantor::batch {

// Reads a rule file of the key=value form as servers read it: filter: masks remove the entities
// they match, add: blocks are entities, and each with: block sets its keys on the entities that
// match any replace: mask since the last with:. A value between slashes is an expression that
// must match the whole value; an empty value in a mask means the entity lacks the key, in a
// with: that the key is removed. Each line it cannot read adds one warning.
void readReplaceRuleText(std::string_view name, std::string_view text, RuleSet& rules,
                         std::vector<RuleWarning>& warnings);

}  // namespace vantor::batch

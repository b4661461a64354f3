#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "batch/rule_file.h"

namespace vantor::batch {

// How a pair stands in a written rule file: as a pattern (its value must come out equal, so a
// value that would read as an expression is written as one that matches it alone) or as a
// literal (the pairs an entity is given).
enum class PairRole { Pattern, Literal };

// The pair's line in the form, indent included; none when the form cannot hold it (an empty
// key, an empty value where it would mean something else, a line longer than servers read).
std::optional<std::string> pairLine(RuleDialect dialect, PairRole role, std::string_view key,
                                    std::string_view value, std::size_t indent);

}  // namespace vantor::batch

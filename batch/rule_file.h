#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/value_matcher.h"

namespace vantor::batch {

// A key and a value the entity's pair must have: the key compares ignoring ASCII case, the
// value through its matcher.
struct PairPattern {
    std::string key;
    ValueMatcher value;
};

// Matches an entity that holds a pair matching each of its pairs.
using EntityPattern = std::vector<PairPattern>;

struct LiteralPair {
    std::string key;
    std::string value;
};

enum class RuleSection { Filter, Modify, Add };

// Where a rule stands in its file: its number in file order (from 0), the line of its "{".
struct RulePlace {
    std::size_t number = 0;
    int line = 0;
};

struct FilterRule {
    RulePlace place;
    EntityPattern pattern;
};

struct ModifyRule {
    RulePlace place;
    EntityPattern match;
    std::vector<LiteralPair> replace;  // sets the value of each pair with this key
    EntityPattern remove;              // the pairs that match go
    std::vector<LiteralPair> insert;   // appended
};

struct AddRule {
    RulePlace place;
    std::vector<LiteralPair> pairs;
};

// The rules of one file by section; each section keeps file order. They apply in the order
// filter, modify, add.
struct RuleSet {
    std::vector<FilterRule> filters;
    std::vector<ModifyRule> modifies;
    std::vector<AddRule> adds;

    std::size_t size() const { return filters.size() + modifies.size() + adds.size(); }
    // Every rule's section and place, in file order.
    struct Entry {
        RuleSection section;
        RulePlace place;
    };
    std::vector<Entry> inFileOrder() const;
};

struct RuleFileError {
    int line = 0;
    std::string message;  // what was expected and what was found
};

// Parses a rule file's text. On failure, error names the line and what was expected there.
std::optional<RuleSet> parseRules(std::string_view text, RuleFileError& error);

// The longest key/value line a rule may write: the entity text's reader takes at most 2047
// characters at once, the line feed included.
constexpr std::size_t kMaxWrittenLine = 2046;

}  // namespace vantor::batch

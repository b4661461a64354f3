#pragma once

#include <cstddef>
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
    bool absent = false;  // the replace form's empty value: the entity has no pair with the key
};

// Matches an entity when the entity's pairs that match some pair of the pattern number at least
// the pattern's size, so that a pattern may name a key that repeats (outputs such as OnTrigger).
// In the replace form, when the entity has a pair for each pair of the pattern.
using EntityPattern = std::vector<PairPattern>;

// The two forms of rule files servers read: "key" "value" pairs with filter:, add: and modify:
// (match:, delete:, replace:, insert:), and key=value lines with filter:, add: and replace:
// masks that a with: block sets.
enum class RuleDialect { Modify, Replace };

struct LiteralPair {
    std::string key;
    std::string value;
};

enum class RuleSection { Filter, Modify, Add };

// Where a rule or a warning stands: the rule file (by its index in RuleSet::files) and the line.
struct RulePlace {
    std::size_t file = 0;
    int line = 0;
};

// One block of a rule file. It takes effect when it closes, on every entity there is at that
// point: those read and those that earlier add: blocks made.
struct Rule {
    RuleSection section = RuleSection::Filter;
    RuleDialect dialect = RuleDialect::Modify;
    RulePlace place;                   // the line of its "{"
    EntityPattern match;               // filter: the pattern; modify: match: or replace:'s mask
    EntityPattern remove;              // modify: delete:, the pairs that match go
    std::vector<LiteralPair> replace;  // modify: replace:, sets every pair with the key
    std::vector<LiteralPair> insert;   // modify: insert:, appended; add: the entity's pairs
    // with: in its order; a key the entity lacks is appended, an empty value removes the key.
    std::vector<LiteralPair> set;
    bool atStart = false;  // add: of a worldspawn in the replace form goes before every entity
};

// The rules of one or more files, in the order they were read.
struct RuleSet {
    std::vector<std::string> files;  // as named to readRuleText
    std::vector<Rule> rules;

    std::size_t size() const { return rules.size(); }
};

// A line that servers skip or read otherwise than its author likely meant.
struct RuleWarning {
    RulePlace place;
    std::string message;
};

// Reads one rule file's text as servers read it, appending its blocks to rules after those of
// the files read before; it starts in filter: mode, as each file does on a server. Nothing makes
// it fail: each line it cannot read, or reads otherwise than written, adds one warning. The
// file's own form decides how it is read; when its lines are of both forms, or of neither, it is
// read as assumed, with a warning when its lines are of both.
void readRuleText(std::string_view name, std::string_view text, RuleSet& rules,
                  std::vector<RuleWarning>& warnings, RuleDialect assumed = RuleDialect::Modify);

// Reads the text in the given form whatever its lines look like.
void readRuleTextAs(RuleDialect dialect, std::string_view name, std::string_view text,
                    RuleSet& rules, std::vector<RuleWarning>& warnings);

// The same for a single text; warnings may be null when they do not matter.
RuleSet parseRules(std::string_view text, std::vector<RuleWarning>* warnings = nullptr,
                   RuleDialect assumed = RuleDialect::Modify);

// What a text's lines show of its form: none when it has no line that only one form reads.
struct DialectEvidence {
    bool modify = false;    // a quoted pair, or modify:, match:, delete:, insert:, remove:
    bool replace = false;   // a key=value line, or with:
    int firstConflict = 0;  // the first line of the form that came second, when both
};
DialectEvidence dialectEvidence(std::string_view text);

const char* dialectName(RuleDialect dialect);  // "modify" or "replace"

// Servers read a rule file's lines into a buffer that holds this many bytes of each.
constexpr std::size_t kMaxRuleLine = 253;

}  // namespace vantor::batch

#include "batch/apply_rules.h"

#include <algorithm>

#include "batch/ascii.h"

namespace vantor::batch {

namespace {

bool pairMatches(const PairPattern& wanted, const KeyValue& pair) {
    return equalsIgnoringAsciiCase(pair.key, wanted.key) && wanted.value.matches(pair.value);
}

// Runs one modification on pairs; true when they came out different.
bool modify(const ModifyRule& rule, std::vector<KeyValue>& pairs) {
    bool changed = false;
    for (const LiteralPair& replacement : rule.replace) {
        for (KeyValue& pair : pairs) {
            if (equalsIgnoringAsciiCase(pair.key, replacement.key) &&
                pair.value != replacement.value) {
                pair.value = replacement.value;
                changed = true;
            }
        }
    }
    if (!rule.remove.empty()) {
        const auto removed = std::remove_if(pairs.begin(), pairs.end(), [&](const KeyValue& pair) {
            return std::any_of(
                rule.remove.begin(), rule.remove.end(),
                [&](const PairPattern& wanted) { return pairMatches(wanted, pair); });
        });
        changed = changed || removed != pairs.end();
        pairs.erase(removed, pairs.end());
    }
    for (const LiteralPair& inserted : rule.insert) {
        pairs.push_back({inserted.key, inserted.value});
        changed = true;
    }
    return changed;
}

void appendEntity(std::string& out, const std::vector<KeyValue>& pairs) {
    out += "{\r\n";
    for (const KeyValue& pair : pairs) {
        out += '"';
        out += pair.key;
        out += "\" \"";
        out += pair.value;
        out += "\"\r\n";
    }
    out += "}\r\n";
}

bool samePairs(const EntityText& text, const EntityText::Entity& entity,
               const std::vector<KeyValue>& pairs) {
    if (pairs.size() != entity.pairCount) {
        return false;
    }
    for (std::uint32_t i = 0; i < entity.pairCount; ++i) {
        if (!(text.pair(entity.firstPair + i) == pairs[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool matchesPattern(const EntityPattern& pattern, const std::vector<KeyValue>& pairs) {
    return std::all_of(pattern.begin(), pattern.end(), [&](const PairPattern& wanted) {
        return std::any_of(pairs.begin(), pairs.end(),
                           [&](const KeyValue& pair) { return pairMatches(wanted, pair); });
    });
}

ApplyReport applyRules(const RuleSet& rules, const EntityText& text, std::string* output) {
    ApplyReport report;
    report.perRule.resize(rules.size());
    report.entitiesBefore = static_cast<std::int64_t>(text.entities().size());
    if (output) {
        output->clear();
        output->reserve(text.text().size() + text.text().size() / 8);
    }
    std::vector<KeyValue> pairs;
    for (const EntityText::Entity& entity : text.entities()) {
        // Pairs are views into the text and the rules, so looking at an entity copies no string.
        pairs.clear();
        for (std::uint32_t i = 0; i < entity.pairCount; ++i) {
            pairs.push_back(text.pair(entity.firstPair + i));
        }
        const auto filter = std::find_if(
            rules.filters.begin(), rules.filters.end(),
            [&](const FilterRule& rule) { return matchesPattern(rule.pattern, pairs); });
        if (filter != rules.filters.end()) {
            ++report.perRule[filter->place.number].removed;
            ++report.removed;
            continue;
        }
        bool touched = false;
        for (const ModifyRule& rule : rules.modifies) {
            if (matchesPattern(rule.match, pairs) && modify(rule, pairs)) {
                ++report.perRule[rule.place.number].changed;
                touched = true;
            }
        }
        // Rules that undo each other leave the entity as it was, bytes and all.
        const bool changed = touched && !samePairs(text, entity, pairs);
        if (changed) {
            ++report.changed;
        }
        if (output) {
            if (changed) {
                appendEntity(*output, pairs);
            } else {
                *output += text.bytesOf(entity);
            }
        }
    }
    // A last entity whose "}" ends the text, or stands before the export's zero byte, has no
    // line end: an added entity needs one before its "{".
    if (output && !rules.adds.empty() && !output->empty() && output->back() != '\n') {
        *output += "\r\n";
    }
    for (const AddRule& rule : rules.adds) {
        ++report.perRule[rule.place.number].added;
        ++report.added;
        if (output) {
            pairs.clear();
            for (const LiteralPair& pair : rule.pairs) {
                pairs.push_back({pair.key, pair.value});
            }
            appendEntity(*output, pairs);
        }
    }
    if (output) {
        *output += text.tail();
    }
    report.entitiesAfter = report.entitiesBefore - report.removed + report.added;
    return report;
}

}  // namespace vantor::batch

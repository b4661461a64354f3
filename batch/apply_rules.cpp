#include "batch/apply_rules.h"

#include <algorithm>

#include "batch/rule_index.h"
#include "entities/ascii_case.h"

namespace vantor::batch {

using entities::equalsIgnoringAsciiCase;

namespace {

bool pairMatches(const PairPattern& wanted, const KeyValue& pair) {
    return equalsIgnoringAsciiCase(pair.key, wanted.key) && wanted.value.matches(pair.value);
}

bool hasKey(const std::vector<KeyValue>& pairs, std::string_view key) {
    return std::any_of(pairs.begin(), pairs.end(), [&](const KeyValue& pair) {
        return equalsIgnoringAsciiCase(pair.key, key);
    });
}

// Runs one modification on pairs as servers do: delete, then replace, then insert. True when
// they came out different.
bool modify(const Rule& rule, std::vector<KeyValue>& pairs, RuleLog& log) {
    bool changed = false;
    if (!rule.remove.empty()) {
        for (const PairPattern& wanted : rule.remove) {
            log.deleteMissing += hasKey(pairs, wanted.key) ? 0 : 1;
        }
        const auto removed = std::remove_if(pairs.begin(), pairs.end(), [&](const KeyValue& pair) {
            return std::any_of(
                rule.remove.begin(), rule.remove.end(),
                [&](const PairPattern& wanted) { return pairMatches(wanted, pair); });
        });
        changed = removed != pairs.end();
        pairs.erase(removed, pairs.end());
    }
    for (const LiteralPair& replacement : rule.replace) {
        bool found = false;
        for (KeyValue& pair : pairs) {
            if (equalsIgnoringAsciiCase(pair.key, replacement.key)) {
                found = true;
                if (pair.value != replacement.value) {
                    pair.value = replacement.value;
                    changed = true;
                }
            }
        }
        log.replaceMissing += found ? 0 : 1;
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

struct Fate {
    bool removed = false;
    bool modified = false;  // some modify: changed it, perhaps back to what it was
};

// Takes one entity through the rules from first on. Entities do not meet each other, so running
// each entity through the blocks in turn gives what running each block over all entities does.
class Runner {
public:
    Runner(const RuleSet& rules, ApplyReport& report)
        : m_rules(rules), m_index(rules), m_report(report) {}

    Fate run(std::vector<KeyValue>& pairs, std::size_t first, std::int64_t number) {
        Fate fate;
        m_index.candidates(pairs, first, m_candidates);
        std::size_t next = 0;
        while (next < m_candidates.size()) {
            const std::uint32_t r = m_candidates[next++];
            const Rule& rule = m_rules.rules[r];
            if (!matchesPattern(rule.match, pairs)) {
                continue;
            }
            RuleLog& log = m_report.perRule[r];
            if (rule.section == RuleSection::Filter) {
                ++log.removed;
                fate.removed = true;
                return fate;
            }
            ++log.matched;
            if (log.touched.size() < kMaxTouchedListed) {
                log.touched.push_back(number);
            }
            if (modify(rule, pairs, log)) {
                ++log.changed;
                fate.modified = true;
                // Its pairs are others now, and so are the rules after this one that may match.
                m_index.candidates(pairs, r + 1, m_candidates);
                next = 0;
            }
        }
        return fate;
    }

private:
    const RuleSet& m_rules;
    RuleIndex m_index;
    ApplyReport& m_report;
    std::vector<std::uint32_t> m_candidates;
};

}  // namespace

bool matchesPattern(const EntityPattern& pattern, const std::vector<KeyValue>& pairs) {
    std::size_t hits = 0;
    for (const KeyValue& pair : pairs) {
        if (hits == pattern.size()) {
            break;
        }
        if (std::any_of(pattern.begin(), pattern.end(),
                        [&](const PairPattern& wanted) { return pairMatches(wanted, pair); })) {
            ++hits;
        }
    }
    return hits >= pattern.size();
}

ApplyReport applyRules(const RuleSet& rules, const EntityText& text, std::string* output) {
    ApplyReport report;
    report.perRule.resize(rules.size());
    const auto count = static_cast<std::int64_t>(text.entities().size());
    report.entitiesBefore = count;
    if (output) {
        output->clear();
        output->reserve(text.text().size() + text.text().size() / 8);
    }
    Runner runner(rules, report);
    std::vector<KeyValue> pairs;
    std::int64_t number = 0;
    for (const EntityText::Entity& entity : text.entities()) {
        // Pairs are views into the text and the rules, so looking at an entity copies no string.
        pairs.clear();
        for (std::uint32_t i = 0; i < entity.pairCount; ++i) {
            pairs.push_back(text.pair(entity.firstPair + i));
        }
        const Fate fate = runner.run(pairs, 0, number++);
        if (fate.removed) {
            ++report.removed;
            continue;
        }
        // Rules that undo each other leave the entity as it was, bytes and all.
        const bool changed = fate.modified && !samePairs(text, entity, pairs);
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
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const Rule& rule = rules.rules[r];
        if (rule.section != RuleSection::Add) {
            continue;
        }
        ++report.perRule[r].added;
        ++report.added;
        pairs.clear();
        for (const LiteralPair& pair : rule.insert) {
            pairs.push_back({pair.key, pair.value});
        }
        if (runner.run(pairs, r + 1, number++).removed) {
            ++report.removed;
        } else if (output) {
            // A last entity whose "}" ends the text, or stands before the export's zero byte,
            // has no line end: an added entity needs one before its "{".
            if (!output->empty() && output->back() != '\n') {
                *output += "\r\n";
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

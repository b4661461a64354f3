#include "batch/apply_rules.h"

#include <algorithm>

#include "batch/rule_index.h"
#include "entities/ascii_case.h"
#include "entities/entity_writing.h"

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
    for (const LiteralPair& setting : rule.set) {
        const auto withKey = [&](const KeyValue& pair) {
            return equalsIgnoringAsciiCase(pair.key, setting.key);
        };
        if (setting.value.empty()) {
            const auto removed = std::remove_if(pairs.begin(), pairs.end(), withKey);
            changed = changed || removed != pairs.end();
            pairs.erase(removed, pairs.end());
            continue;
        }
        bool found = false;
        for (KeyValue& pair : pairs) {
            if (withKey(pair)) {
                found = true;
                if (pair.value != setting.value) {
                    pair.value = setting.value;
                    changed = true;
                }
            }
        }
        if (!found) {
            pairs.push_back({setting.key, setting.value});
            changed = true;
        }
    }
    return changed;
}

struct Fate {
    bool removed = false;
    bool modified = false;  // some modify: changed it, perhaps back to what it was
};

constexpr std::size_t kIndexWorkPerRule = 4;

// Takes one entity through the rules from first on. Entities do not meet each other, so running
// each entity through the blocks in turn gives what running each block over all entities does.
class Runner {
public:
    Runner(const RuleSet& rules, ApplyReport& report)
        : m_rules(rules), m_index(rules), m_report(report) {}

    Fate run(std::vector<KeyValue>& pairs, std::size_t first, std::int64_t number) {
        Fate fate;
        // The index's work for one entity is held to a few times the rules: past that, each
        // rule after the last change is tried in turn, as servers do, so that blocks that keep
        // changing one entity cost the blocks times the entities at worst.
        const std::size_t budget = kIndexWorkPerRule * m_rules.size();
        std::size_t work = m_index.candidates(pairs, first, m_candidates);
        std::size_t next = 0;
        bool everyRule = false;
        std::size_t nextRule = 0;
        while (true) {
            std::uint32_t r = 0;
            if (everyRule) {
                if (nextRule >= m_rules.size()) {
                    break;
                }
                r = static_cast<std::uint32_t>(nextRule++);
                if (m_rules.rules[r].section == RuleSection::Add) {
                    continue;
                }
            } else {
                if (next >= m_candidates.size()) {
                    break;
                }
                r = m_candidates[next++];
            }
            const Rule& rule = m_rules.rules[r];
            if (!ruleMatches(rule, pairs)) {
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
                if (!everyRule && work + m_rules.size() - r <= budget) {
                    work += m_index.candidates(pairs, r + 1, m_candidates);
                    next = 0;
                } else {
                    everyRule = true;
                    nextRule = r + 1;
                }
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

bool modifyPairs(const Rule& rule, std::vector<KeyValue>& pairs) {
    RuleLog unused;
    return modify(rule, pairs, unused);
}

bool ruleMatches(const Rule& rule, const std::vector<KeyValue>& pairs) {
    if (rule.dialect == RuleDialect::Modify) {
        return matchesPattern(rule.match, pairs);
    }
    return std::all_of(rule.match.begin(), rule.match.end(), [&](const PairPattern& wanted) {
        if (wanted.absent) {
            return !hasKey(pairs, wanted.key);
        }
        return std::any_of(pairs.begin(), pairs.end(),
                           [&](const KeyValue& pair) { return pairMatches(wanted, pair); });
    });
}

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

// A stretch of the output: bytes of the input text, or of the new text made.
struct Piece {
    bool made = false;
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct RuleApplier::State {
    State(const RuleSet& ruleSet, bool output)
        : rules(ruleSet), makesOutput(output), runner(ruleSet, report) {
        report.perRule.resize(rules.size());
    }

    // Adjacent stretches of one source are one piece, so that a text no rule touches is one.
    void note(bool fromMade, std::size_t begin, std::size_t end) {
        if (begin == end) {
            return;
        }
        if (!pieces.empty() && pieces.back().made == fromMade && pieces.back().end == begin) {
            pieces.back().end = end;
        } else {
            pieces.push_back({fromMade, begin, end});
        }
    }

    void make(const std::vector<KeyValue>& entityPairs) {
        const std::size_t begin = made.size();
        entities::appendEntityText(made, entityPairs, "\r\n");
        note(true, begin, made.size());
        lastByte = made.back();
    }

    void makeFirst(const std::vector<KeyValue>& entityPairs) {
        const std::size_t begin = made.size();
        entities::appendEntityText(made, entityPairs, "\r\n");
        front.push_back({true, begin, made.size()});
    }

    const RuleSet& rules;
    const bool makesOutput;
    ApplyReport report;
    Runner runner;
    std::vector<KeyValue> pairs;
    std::int64_t number = 0;
    std::vector<Piece> pieces;
    std::vector<Piece> front;  // entities added before every other
    std::string made;
    ResultSink results;
    char lastByte = '\0';
    bool any = false;  // output so far
};

RuleApplier::RuleApplier(const RuleSet& rules, bool makesOutput)
    : m_state(std::make_unique<State>(rules, makesOutput)) {}

RuleApplier::~RuleApplier() = default;

void RuleApplier::onResult(ResultSink sink) {
    m_state->results = std::move(sink);
}

void RuleApplier::entity(std::size_t begin, std::string_view bytes,
                         const std::vector<KeyValue>& original) {
    State& s = *m_state;
    ++s.report.entitiesBefore;
    // Pairs are views into the text and the rules, so looking at an entity copies no string.
    s.pairs.assign(original.begin(), original.end());
    const Fate fate = s.runner.run(s.pairs, 0, s.number++);
    if (fate.removed) {
        ++s.report.removed;
        return;
    }
    // Rules that undo each other leave the entity as it was, bytes and all.
    const bool changed = fate.modified && s.pairs != original;
    if (changed) {
        ++s.report.changed;
    }
    if (s.results) {
        s.results(false, s.pairs);
    }
    if (!s.makesOutput) {
        return;
    }
    s.any = s.any || !bytes.empty() || changed;
    if (changed) {
        s.make(s.pairs);
    } else if (!bytes.empty()) {
        s.note(false, begin, begin + bytes.size());
        s.lastByte = bytes.back();
    }
}

ApplyReport RuleApplier::finish() {
    State& s = *m_state;
    for (std::size_t r = 0; r < s.rules.size(); ++r) {
        const Rule& rule = s.rules.rules[r];
        if (rule.section != RuleSection::Add) {
            continue;
        }
        ++s.report.perRule[r].added;
        ++s.report.added;
        s.pairs.clear();
        for (const LiteralPair& pair : rule.insert) {
            s.pairs.push_back({pair.key, pair.value});
        }
        if (s.runner.run(s.pairs, r + 1, s.number++).removed) {
            ++s.report.removed;
            continue;
        }
        if (s.results) {
            s.results(rule.atStart, s.pairs);
        }
        if (s.makesOutput && rule.atStart) {
            s.makeFirst(s.pairs);
        } else if (s.makesOutput) {
            // A last entity whose "}" ends the text, or stands before the export's zero byte,
            // has no line end: an added entity needs one before its "{".
            if (s.any && s.lastByte != '\n') {
                const std::size_t begin = s.made.size();
                s.made += "\r\n";
                s.note(true, begin, s.made.size());
            }
            s.make(s.pairs);
            s.any = true;
        }
    }
    s.report.entitiesAfter = s.report.entitiesBefore - s.report.removed + s.report.added;
    return s.report;
}

std::vector<std::string_view> RuleApplier::outputParts(std::string_view text,
                                                       std::string_view tail) const {
    const State& s = *m_state;
    std::vector<std::string_view> parts;
    parts.reserve(s.front.size() + s.pieces.size() + 1);
    const std::string_view made = s.made;
    for (const Piece& piece : s.front) {
        parts.push_back(made.substr(piece.begin, piece.end - piece.begin));
    }
    for (const Piece& piece : s.pieces) {
        parts.push_back((piece.made ? made : text).substr(piece.begin, piece.end - piece.begin));
    }
    if (!tail.empty()) {
        parts.push_back(tail);
    }
    return parts;
}

ApplyReport applyRules(const RuleSet& rules, const EntityText& text, std::string* output) {
    RuleApplier applier(rules, output != nullptr);
    std::vector<KeyValue> pairs;
    for (const EntityText::Entity& entity : text.entities()) {
        pairs.clear();
        for (std::uint32_t i = 0; i < entity.pairCount; ++i) {
            pairs.push_back(text.pair(entity.firstPair + i));
        }
        applier.entity(entity.begin, text.bytesOf(entity), pairs);
    }
    const ApplyReport report = applier.finish();
    if (output) {
        output->clear();
        for (const std::string_view part : applier.outputParts(text.text(), text.tail())) {
            *output += part;
        }
    }
    return report;
}

}  // namespace vantor::batch

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "entities/check_text.h"
#include "entities/map_check.h"
#include "entities/map_check_state.h"
#include "entities/name_table.h"
#include "entities/text_parts.h"

namespace vantor::entities {

namespace {

// Joins the parts' findings in their order into the problems of the whole text: numbers are
// counted on from the parts before, worldspawns and targetnames judged against the first of
// the whole map, and the links between entities looked at. Judging goes part after part; the
// texts of each part's problems are made on a thread of its own.
class Join {
public:
    Join(const EntityDefinitions* definitions, const ProblemPolicy& policy,
         const CheckLimits& limits)
        : m_definitions(definitions), m_policy(policy), m_limits(limits) {}

    // Called for each part in order.
    void resolve(const MapCheck::State& part, std::int64_t lineOffset, std::int64_t entityOffset);
    std::size_t partCount() const { return m_parts.size(); }
    // The problems of a part that was resolved, in line order. Parts may be rendered at once.
    std::vector<Problem> render(std::size_t index) const;
    MapCheckResult finish(std::vector<std::vector<Problem>> parts, std::int64_t lineCount,
                          std::int64_t entityCount, std::int64_t tooManyLine,
                          std::int64_t textBytes);

private:
    struct Name {
        std::int64_t line;
        std::int64_t entity;
        std::string_view classname;
        std::string_view key;
        bool targeted = false;
    };
    struct Reference {
        std::string_view name;
        std::string_view key;
        bool strict;
        std::string_view classname;
        std::int64_t line;
        std::int64_t entity;
    };
    struct Part {
        const MapCheck::State* state;
        std::int64_t lineOffset;
        std::int64_t entityOffset;
        std::vector<ResolvedFinding> resolved;  // in the order of the findings
    };

    const EntityDefinitions* m_definitions;
    const ProblemPolicy& m_policy;
    const CheckLimits& m_limits;
    std::vector<Part> m_parts;
    std::int64_t m_worldspawnEntity = -1;
    std::int64_t m_worldspawnLine = 0;
    // The map's targetnames by number, each with the first entity that has it.
    NameTable m_targetnameNumbers;
    std::vector<Name> m_targetnames;
    std::vector<Reference> m_references;
};

void Join::resolve(const MapCheck::State& state, std::int64_t lineOffset,
                   std::int64_t entityOffset) {
    Part part{&state, lineOffset, entityOffset, {}};
    for (std::size_t k = 0; k < state.findings.size(); ++k) {
        const Finding& finding = state.findings[k];
        const std::int64_t line = finding.line + lineOffset;
        const std::int64_t entity = finding.entity + entityOffset;
        const auto problem = [&](ProblemKind kind, std::int64_t firstEntity, std::int64_t firstLine,
                                 std::string_view firstClassname) {
            if (m_policy.apply(kind)) {
                part.resolved.push_back({k, kind, firstEntity, firstLine, firstClassname});
            }
        };
        if (finding.pending == Pending::Worldspawn) {
            if (m_worldspawnEntity >= 0) {
                problem(ProblemKind::DuplicateWorldspawn, m_worldspawnEntity, m_worldspawnLine, {});
            } else {
                m_worldspawnEntity = entity;
                m_worldspawnLine = line;
                if (entity != 0) {
                    problem(ProblemKind::WorldspawnNotFirst, -1, 0, {});
                }
            }
        } else if (finding.pending == Pending::Targetname) {
            const std::string_view classname = state.keptText(finding.classname);
            const std::size_t number = m_targetnameNumbers.intern(state.keptText(finding.value));
            if (number == m_targetnames.size()) {
                m_targetnames.push_back(Name{line, entity, classname, state.keptText(finding.key)});
            } else if (number != NameTable::kNone) {
                const Name& holder = m_targetnames[number];
                problem(finding.unique ? ProblemKind::DuplicateTargetname
                                       : ProblemKind::SharedTargetname,
                        holder.entity, holder.line, holder.classname);
            }
        }
    }
    for (const MapCheck::State::Reference& reference : state.references) {
        m_references.push_back({state.keptText(reference.name), state.keptText(reference.key),
                                reference.strict, state.keptText(reference.classname),
                                reference.line + lineOffset, reference.entity + entityOffset});
    }
    m_parts.push_back(std::move(part));
}

std::vector<Problem> Join::render(std::size_t index) const {
    const Part& part = m_parts[index];
    std::vector<Problem> problems;
    CheckText text(m_definitions, m_policy, m_limits, problems);
    std::size_t next = 0;
    for (std::size_t k = 0; k < part.state->findings.size(); ++k) {
        const Finding& finding = part.state->findings[k];
        if (finding.pending == Pending::None) {
            text.finding(*part.state, part.lineOffset, part.entityOffset, finding, nullptr);
        } else if (next < part.resolved.size() && part.resolved[next].finding == k) {
            text.finding(*part.state, part.lineOffset, part.entityOffset, finding,
                         &part.resolved[next++]);
        }
    }
    // An entity's pairs before its classname are checked after it, so the findings of a part
    // are in line order only once sorted; the stable sort keeps those of one line in the order
    // they were found.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    return problems;
}

MapCheckResult Join::finish(std::vector<std::vector<Problem>> parts, std::int64_t lineCount,
                            std::int64_t entityCount, std::int64_t tooManyLine,
                            std::int64_t textBytes) {
    // The parts' problems follow one another in line order; those found at the end come from
    // all over the text and go after those of the parts on the same line.
    std::vector<Problem> problems;
    std::size_t count = 0;
    for (const std::vector<Problem>& part : parts) {
        count += part.size();
    }
    problems.reserve(count);
    for (std::vector<Problem>& part : parts) {
        std::move(part.begin(), part.end(), std::back_inserter(problems));
    }
    std::vector<Problem> atEnd;
    CheckText text(m_definitions, m_policy, m_limits, atEnd);
    for (const Reference& reference : m_references) {
        const std::size_t number = m_targetnameNumbers.find(reference.name);
        if (number != NameTable::kNone) {
            m_targetnames[number].targeted = true;
        } else if (reference.strict) {  // else it may name a class
            text.unknownTarget(reference.line, reference.entity, reference.classname, reference.key,
                               reference.name);
        }
    }
    for (std::size_t number = 0; number < m_targetnames.size(); ++number) {
        const Name& holder = m_targetnames[number];
        if (!holder.targeted) {
            text.untargetedName(holder.line, holder.entity, holder.classname, holder.key,
                                m_targetnameNumbers.name(number));
        }
    }
    if (m_worldspawnEntity < 0 && entityCount > 0) {
        text.missingWorldspawn();
    }
    if (m_limits.entities > 0 && entityCount > m_limits.entities) {
        text.tooManyEntities(tooManyLine, entityCount);
    }
    // The text as the export writes it ends with a zero byte.
    if (m_limits.textBytes > 0 && textBytes + 1 > m_limits.textBytes) {
        text.textTooLarge(textBytes + 1);
    }
    std::stable_sort(atEnd.begin(), atEnd.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    std::vector<Problem> merged;
    merged.reserve(problems.size() + atEnd.size());
    std::merge(std::make_move_iterator(problems.begin()), std::make_move_iterator(problems.end()),
               std::make_move_iterator(atEnd.begin()), std::make_move_iterator(atEnd.end()),
               std::back_inserter(merged),
               [](const Problem& a, const Problem& b) { return a.line < b.line; });
    MapCheckResult result;
    result.opened = true;
    result.lineCount = lineCount;
    result.entityCount = entityCount;
    result.problems = std::move(merged);
    return result;
}

}  // namespace

MapCheckResult MapCheck::joinParts(const std::vector<MapCheck*>& parts,
                                   const std::vector<std::int64_t>& lineCounts) {
    const State& first = *parts.front()->m_state;
    Join join(first.definitions, first.policy, first.settings.limits);
    std::int64_t lines = 0;
    std::int64_t textBytes = 0;
    std::int64_t entities = 0;
    std::int64_t closed = 0;
    std::int64_t tooManyLine = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        MapCheck& part = *parts[i];
        part.endText();
        const State& s = *part.m_state;
        join.resolve(s, lines, entities);
        // The entity over the limit is the (limit + 1)th closed.
        const std::int64_t over = first.settings.limits.entities + 1 - closed;
        if (over >= 1 && over <= static_cast<std::int64_t>(s.closedOpenLines.size())) {
            tooManyLine = s.closedOpenLines[static_cast<std::size_t>(over - 1)] + lines;
        }
        lines += lineCounts[i];
        entities += s.entityNumber + 1;
        closed += s.closedCount;
        textBytes += s.textBytes;
    }
    std::vector<std::vector<Problem>> rendered(parts.size());
    std::vector<std::int64_t> indexes;
    for (std::size_t i = 0; i <= parts.size(); ++i) {
        indexes.push_back(static_cast<std::int64_t>(i));
    }
    readParts(indexes,
              [&](std::size_t i, std::int64_t, std::int64_t) { rendered[i] = join.render(i); });
    return join.finish(std::move(rendered), lines, closed, tooManyLine, textBytes);
}

}  // namespace vantor::entities

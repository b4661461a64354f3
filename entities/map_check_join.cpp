#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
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
// texts are then made a window of findings at a time, its slices on threads of their own, and
// handed on in order, so that only a window's texts are ever held.
class Join {
public:
    Join(const EntityDefinitions* definitions, const ProblemPolicy& policy,
         const CheckLimits& limits)
        : m_definitions(definitions), m_policy(policy), m_limits(limits) {}

    // Makes room for the names and links of all the parts at once.
    void reserve(std::size_t names, std::size_t references) {
        m_targetnames.reserve(names);
        m_references.reserve(references);
    }
    // Called for each part in order; nameHashes holds the hash of each targetname it notes, in
    // their order.
    void resolve(const MapCheck::State& part, std::int64_t lineOffset, std::int64_t entityOffset,
                 const std::vector<std::uint64_t>& nameHashes);
    // Makes the problems and hands them to sink in file order, on up to threads threads.
    MapCheckResult finish(std::int64_t lineCount, std::int64_t entityCount,
                          std::int64_t tooManyLine, std::int64_t textBytes, std::size_t threads,
                          ProblemSink& sink);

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
    // Findings [from, to) of a part.
    struct Slice {
        std::size_t part = 0;
        std::size_t from = 0;
        std::size_t to = 0;
    };
    // What one thread makes the texts with; its suggestions are kept from window to window.
    struct Maker {
        std::vector<Problem> problems;
        CheckText texts;
        // The problems found at the end that go among these, [atEndFrom, atEndTo), and both
        // merged, with what the sink prepared of them.
        std::size_t atEndFrom = 0;
        std::size_t atEndTo = 0;
        std::vector<Problem> merged;
        std::string text;
        Maker(const EntityDefinitions* definitions, const ProblemPolicy& policy,
              const CheckLimits& limits)
            : texts(definitions, policy, limits, problems) {}
    };

    // The problems found over the whole text, in line order.
    std::vector<Problem> problemsAtEnd(std::int64_t entityCount, std::int64_t tooManyLine,
                                       std::int64_t textBytes);
    // The slice from the given finding: some thousands of findings, ending where the next
    // entity's begin (or at the part's end), so that the slices' problems, each sorted by line,
    // follow one another in line order.
    Slice sliceFrom(std::size_t part, std::size_t from) const;
    void render(const Slice& slice, Maker& maker) const;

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
    ProblemCounts m_counts;  // of the parts' problems
};

void Join::resolve(const MapCheck::State& state, std::int64_t lineOffset, std::int64_t entityOffset,
                   const std::vector<std::uint64_t>& nameHashes) {
    Part part{&state, lineOffset, entityOffset, {}};
    // Most of a large map's names are given again: room for a problem each, made at once, so
    // that the list is never copied as it grows.
    part.resolved.reserve(nameHashes.size());
    // The slots of the names a few ahead are fetched while this one is looked up.
    constexpr std::size_t kAhead = 8;
    for (std::size_t n = 0; n < kAhead && n < nameHashes.size(); ++n) {
        m_targetnameNumbers.prefetch(nameHashes[n]);
    }
    std::size_t nameCount = 0;
    for (std::size_t k = 0; k < state.findings.size(); ++k) {
        const Finding& finding = state.findings[k];
        const std::int64_t line = finding.line + lineOffset;
        const std::int64_t entity = finding.entity + entityOffset;
        const auto problem = [&](ProblemKind kind, std::int64_t firstEntity, std::int64_t firstLine,
                                 std::string_view firstClassname) {
            if (const std::optional<Severity> severity = m_policy.apply(kind)) {
                part.resolved.push_back({k, kind, firstEntity, firstLine, firstClassname});
                m_counts.add(*severity);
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
            if (nameCount + kAhead < nameHashes.size()) {
                m_targetnameNumbers.prefetch(nameHashes[nameCount + kAhead]);
            }
            const std::size_t number =
                m_targetnameNumbers.intern(state.keptText(finding.value), nameHashes[nameCount++]);
            if (number == m_targetnames.size()) {
                m_targetnames.push_back(Name{line, entity, classname, state.keptText(finding.key)});
            } else if (number != NameTable::kNone) {
                const Name& holder = m_targetnames[number];
                problem(finding.unique ? ProblemKind::DuplicateTargetname
                                       : ProblemKind::SharedTargetname,
                        holder.entity, holder.line, holder.classname);
            }
        } else if (const std::optional<Severity> severity = m_policy.apply(finding.kind)) {
            // Each finding of its own is one problem.
            m_counts.add(*severity);
        }
    }
    for (const MapCheck::State::Reference& reference : state.references) {
        m_references.push_back({state.keptText(reference.name), state.keptText(reference.key),
                                reference.strict, state.keptText(reference.classname),
                                reference.line + lineOffset, reference.entity + entityOffset});
    }
    m_parts.push_back(std::move(part));
}

Join::Slice Join::sliceFrom(std::size_t part, std::size_t from) const {
    constexpr std::size_t kSliceFindings = 8192;
    const BlockVector<Finding>& findings = m_parts[part].state->findings;
    std::size_t to = std::min(findings.size(), from + kSliceFindings);
    // An entity's findings are together, but those before its classname come after it, and a
    // zero byte's (of no entity) may stand among them: the slice ends only between two
    // entities' findings.
    while (to < findings.size() && !(findings[to - 1].entity >= 0 && findings[to].entity >= 0 &&
                                     findings[to - 1].entity != findings[to].entity)) {
        ++to;
    }
    return {part, from, to};
}

void Join::render(const Slice& slice, Maker& maker) const {
    const Part& part = m_parts[slice.part];
    const BlockVector<Finding>& findings = part.state->findings;
    maker.problems.clear();
    auto next = std::lower_bound(
        part.resolved.begin(), part.resolved.end(), slice.from,
        [](const ResolvedFinding& resolved, std::size_t k) { return resolved.finding < k; });
    for (std::size_t k = slice.from; k < slice.to; ++k) {
        const Finding& finding = findings[k];
        if (finding.pending == Pending::None) {
            maker.texts.finding(*part.state, part.lineOffset, part.entityOffset, finding, nullptr);
        } else if (next != part.resolved.end() && next->finding == k) {
            maker.texts.finding(*part.state, part.lineOffset, part.entityOffset, finding, &*next);
            ++next;
        }
    }
    // The stable sort keeps the problems of one line in the order they were found.
    std::stable_sort(maker.problems.begin(), maker.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
}

std::vector<Problem> Join::problemsAtEnd(std::int64_t entityCount, std::int64_t tooManyLine,
                                         std::int64_t textBytes) {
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
    return atEnd;
}

MapCheckResult Join::finish(std::int64_t lineCount, std::int64_t entityCount,
                            std::int64_t tooManyLine, std::int64_t textBytes, std::size_t threads,
                            ProblemSink& sink) {
    std::vector<Problem> atEnd = problemsAtEnd(entityCount, tooManyLine, textBytes);
    MapCheckResult result;
    result.opened = true;
    result.lineCount = lineCount;
    result.entityCount = entityCount;
    result.counts = m_counts;
    for (const Problem& problem : atEnd) {
        result.counts.add(problem.severity);
    }
    sink.begin(lineCount, entityCount, result.counts);

    std::vector<std::unique_ptr<Maker>> makers;
    for (std::size_t t = 0; t < std::max<std::size_t>(threads, 1); ++t) {
        makers.push_back(std::make_unique<Maker>(m_definitions, m_policy, m_limits));
    }
    // The problems found at the end come from all over the text and go after those of the
    // parts on the same line: each slice takes those before its last problem's line.
    std::size_t nextAtEnd = 0;
    const auto placeAtEnd = [&](std::size_t slices) {
        for (std::size_t i = 0; i < slices; ++i) {
            Maker& maker = *makers[i];
            maker.atEndFrom = nextAtEnd;
            if (!maker.problems.empty()) {
                const std::int64_t last = maker.problems.back().line;
                nextAtEnd = static_cast<std::size_t>(
                    std::lower_bound(atEnd.begin() + static_cast<std::ptrdiff_t>(nextAtEnd),
                                     atEnd.end(), last,
                                     [](const Problem& problem, std::int64_t line) {
                                         return problem.line < line;
                                     }) -
                    atEnd.begin());
            }
            maker.atEndTo = nextAtEnd;
        }
    };
    const auto merge = [&](Maker& maker) {
        maker.merged.clear();
        std::size_t k = maker.atEndFrom;
        for (Problem& problem : maker.problems) {
            while (k < maker.atEndTo && atEnd[k].line < problem.line) {
                maker.merged.push_back(std::move(atEnd[k++]));
            }
            maker.merged.push_back(std::move(problem));
        }
        maker.text.clear();
        sink.prepare(maker.merged, maker.text);
    };
    std::size_t part = 0;
    std::size_t from = 0;
    std::vector<Slice> window;
    while (part < m_parts.size()) {
        window.clear();
        while (window.size() < makers.size() && part < m_parts.size()) {
            if (from == m_parts[part].state->findings.size()) {
                ++part;
                from = 0;
                continue;
            }
            window.push_back(sliceFrom(part, from));
            from = window.back().to;
        }
        if (window.empty()) {
            break;
        }
        // Each slice's problems are made, then, once all are, merged with their share of those
        // found at the end and prepared for the sink, on the slices' threads. (Not one pass
        // with a barrier between: a slice that gets no thread of its own is run on this one,
        // and would wait there for the others for ever.)
        runAtOnce(window.size(), [&](std::size_t i) { render(window[i], *makers[i]); });
        placeAtEnd(window.size());
        runAtOnce(window.size(), [&](std::size_t i) { merge(*makers[i]); });
        for (std::size_t i = 0; i < window.size(); ++i) {
            if (!makers[i]->merged.empty()) {
                sink.take(makers[i]->merged, makers[i]->text);
            }
        }
    }
    // Those after the last problem of the parts.
    Maker& last = *makers.front();
    last.problems.clear();
    std::move(atEnd.begin() + static_cast<std::ptrdiff_t>(nextAtEnd), atEnd.end(),
              std::back_inserter(last.problems));
    last.atEndFrom = last.atEndTo = 0;
    merge(last);
    if (!last.merged.empty()) {
        sink.take(last.merged, last.text);
    }
    return result;
}

// Gathers the problems into a result, for callers that want them all.
class Gathering final : public ProblemSink {
public:
    explicit Gathering(std::vector<Problem>& out) : m_out(out) {}
    void begin(std::int64_t, std::int64_t, const ProblemCounts& counts) override {
        m_out.reserve(counts.errors + counts.warnings + counts.notes);
    }
    void take(std::vector<Problem>& problems, std::string&) override {
        std::move(problems.begin(), problems.end(), std::back_inserter(m_out));
    }

private:
    std::vector<Problem>& m_out;
};

}  // namespace

MapCheckResult MapCheck::joinParts(const std::vector<MapCheck*>& parts,
                                   const std::vector<std::int64_t>& lineCounts, ProblemSink* sink) {
    const State& first = *parts.front()->m_state;
    Join join(first.definitions, first.policy, first.settings.limits);
    std::int64_t lines = 0;
    std::int64_t textBytes = 0;
    std::int64_t entities = 0;
    std::int64_t closed = 0;
    std::int64_t tooManyLine = 0;
    // The targetnames' hashes are found for all parts at once; only their numbering must go
    // in order.
    std::vector<std::vector<std::uint64_t>> nameHashes(parts.size());
    for (MapCheck* part : parts) {
        part->endText();
    }
    runAtOnce(parts.size(), [&](std::size_t i) {
        const State& s = *parts[i]->m_state;
        for (std::size_t k = 0; k < s.findings.size(); ++k) {
            if (s.findings[k].pending == Pending::Targetname) {
                nameHashes[i].push_back(NameTable::hashOf(s.keptText(s.findings[k].value)));
            }
        }
    });
    std::size_t names = 0;
    std::size_t references = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        names += nameHashes[i].size();
        references += parts[i]->m_state->references.size();
    }
    join.reserve(names, references);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const State& s = *parts[i]->m_state;
        join.resolve(s, lines, entities, nameHashes[i]);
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
    std::vector<Problem> gathered;
    Gathering gathering(gathered);
    MapCheckResult result = join.finish(lines, closed, tooManyLine, textBytes, parts.size(),
                                        sink != nullptr ? *sink : gathering);
    result.problems = std::move(gathered);
    return result;
}

}  // namespace vantor::entities

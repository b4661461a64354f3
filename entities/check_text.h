#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entities/check_limits.h"
#include "entities/entity_definitions.h"
#include "entities/map_check_state.h"
#include "entities/map_problems.h"
#include "entities/name_table.h"

namespace vantor::entities {

// Appends the pieces of a problem's text to one buffer: the texts of a large map's problems are
// made by the ten thousand.
class TextBuilder {
public:
    TextBuilder& operator<<(std::string_view text) {
        m_text.append(text);
        return *this;
    }
    TextBuilder& operator<<(std::int64_t number) {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        m_text.append(digits, static_cast<std::size_t>(end - digits));
        return *this;
    }
    TextBuilder& quoted(std::string_view text) {
        m_text.push_back('"');
        m_text.append(text);
        m_text.push_back('"');
        return *this;
    }
    // An entity as the tree numbers it, from 1; entity is its index from 0.
    TextBuilder& who(std::int64_t entity, std::string_view classname) {
        *this << "entity " << entity + 1;
        if (!classname.empty()) {
            *this << " (" << classname << ")";
        }
        return *this;
    }
    TextBuilder& didYouMean(const std::optional<std::string>& suggestion) {
        if (suggestion) {
            *this << "; did you mean ";
            quoted(*suggestion) << "?";
        }
        return *this;
    }

    void clear() { m_text.clear(); }
    std::string text() const { return m_text; }

private:
    std::string m_text;
};

// Makes the texts of the check's problems, each only when the policy reports it, into out.
// One is used per thread.
class CheckText {
public:
    CheckText(const EntityDefinitions* definitions, const ProblemPolicy& policy,
              const CheckLimits& limits, std::vector<Problem>& out)
        : m_definitions(definitions), m_policy(policy), m_limits(limits), m_out(out) {}

    // A finding of a part whose lines and entities are numbered on from the offsets; resolved
    // says what a noted worldspawn or name turned out to be.
    void finding(const MapCheck::State& state, std::int64_t lineOffset, std::int64_t entityOffset,
                 const Finding& finding, const ResolvedFinding* resolved);
    // The problems found over the whole text.
    void unknownTarget(std::int64_t line, std::int64_t entity, std::string_view classname,
                       std::string_view key, std::string_view name);
    void untargetedName(std::int64_t line, std::int64_t entity, std::string_view classname,
                        std::string_view key, std::string_view name);
    void missingWorldspawn();
    void tooManyEntities(std::int64_t line, std::int64_t count);
    void textTooLarge(std::int64_t bytes);

private:
    // write(TextBuilder&) writes the text, only when the problem is reported.
    template <typename Write>
    void report(ProblemKind kind, std::int64_t line, std::int64_t entity, Write&& write) {
        if (const std::optional<Severity> severity = m_policy.apply(kind)) {
            m_text.clear();
            write(m_text);
            m_out.push_back({line, entity, kind, *severity, m_text.text()});
        }
    }
    const std::optional<std::string>& classSuggestion(std::string_view classname);

    const EntityDefinitions* m_definitions;
    const ProblemPolicy& m_policy;
    const CheckLimits& m_limits;
    std::vector<Problem>& m_out;
    TextBuilder m_text;
    NameTable m_suggestedFor;  // the classnames searched for, by number
    std::vector<std::optional<std::string>> m_suggestions;
};

}  // namespace vantor::entities

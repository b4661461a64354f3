#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::entities {

enum class Severity { Note, Warning, Error };

// Every kind of problem the check reports. Each has a name, by which a user raises, lowers or
// silences it, and a severity of its own.
enum class ProblemKind {
    Syntax,
    ZeroByte,
    TextAfterEnd,
    UnclosedEntity,
    MissingClassname,
    DuplicateKey,
    MissingWorldspawn,
    WorldspawnNotFirst,
    DuplicateWorldspawn,
    UnknownTarget,
    DuplicateTargetname,
    SharedTargetname,
    UntargetedName,
    BadVector,
    BadNumber,
    TooManyEntities,
    OutsideMap,
    UnknownClass,
    UnknownKey,
    BadChoice,
    UnknownSpawnflag,
    TextTooLarge,
    TooManyPairs,
    LongKey,
    LongValue,
};
inline constexpr std::size_t kProblemKindCount = 25;

struct ProblemKindInfo {
    ProblemKind kind;
    std::string_view name;
    Severity severity;
    std::string_view summary;  // for the help text and the README
};

// All kinds, in the enum's order.
const std::array<ProblemKindInfo, kProblemKindCount>& problemKinds();
const ProblemKindInfo& infoOf(ProblemKind kind);
std::optional<ProblemKind> problemKindNamed(std::string_view name);
std::string_view severityName(Severity severity);  // "error", "warning", "note"

struct Problem {
    std::int64_t line = 0;     // 1 is the first line
    std::int64_t entity = -1;  // the entity's index in file order from 0, or -1 for none
    ProblemKind kind = ProblemKind::Syntax;
    Severity severity = Severity::Error;
    std::string text;
};

// What a user asks of the problems: a severity of another kind's own, or none at all, and the
// least severity to report.
class ProblemPolicy {
public:
    void setSeverity(ProblemKind kind, Severity severity) { m_choice[index(kind)] = severity; }
    void ignore(ProblemKind kind) { m_ignored[index(kind)] = true; }
    void setMinimum(Severity minimum) { m_minimum = minimum; }

    // The severity to report the problem with, or nothing when it is not to be reported.
    std::optional<Severity> apply(ProblemKind kind) const;

private:
    static std::size_t index(ProblemKind kind) { return static_cast<std::size_t>(kind); }
    std::array<std::optional<Severity>, kProblemKindCount> m_choice{};
    std::array<bool, kProblemKindCount> m_ignored{};
    Severity m_minimum = Severity::Note;
};

}  // namespace vantor::entities

/*
 * Keeps one row for each kind of problem and answers from it what a kind is called, how severe it
 * is by default and what it means. The enum value is the index into the table and into the
 * policy's own arrays, so a lookup by kind needs no search, while a lookup by name walks the rows.
 * ProblemPolicy::apply joins a row's severity with the user's choices, and the check asks it
 * before it stores a finding.
 */
#include "entities/map_problems.h"

namespace vantor::entities {

namespace {

// A new kind needs its enumerator, a row at the same position here and a higher kProblemKindCount,
// all together.
constexpr std::array<ProblemKindInfo, kProblemKindCount> kKinds = {{
    {ProblemKind::Syntax, "syntax", Severity::Error,
     "a line that breaks the grammar, with the validator's message"},
    {ProblemKind::ZeroByte, "zero-byte", Severity::Error, "a zero byte before the last line"},
    {ProblemKind::TextAfterEnd, "text-after-end", Severity::Warning, "lines after the last entity"},
    {ProblemKind::UnclosedEntity, "unclosed-entity", Severity::Warning,
     "an entity the text ends in"},
    {ProblemKind::MissingClassname, "missing-classname", Severity::Warning,
     "an entity without a classname"},
    {ProblemKind::DuplicateKey, "duplicate-key", Severity::Warning,
     "a key given twice in one entity"},
    {ProblemKind::MissingWorldspawn, "missing-worldspawn", Severity::Warning,
     "no worldspawn entity"},
    {ProblemKind::WorldspawnNotFirst, "worldspawn-not-first", Severity::Warning,
     "a worldspawn that is not the first entity"},
    {ProblemKind::DuplicateWorldspawn, "duplicate-worldspawn", Severity::Warning,
     "a second worldspawn"},
    {ProblemKind::UnknownTarget, "unknown-target", Severity::Warning,
     "a target, killtarget, target2 to target4 or link key of the definitions that names no "
     "entity's targetname"},
    {ProblemKind::DuplicateTargetname, "duplicate-targetname", Severity::Warning,
     "a targetname given to two entities where the definitions say it is unique"},
    {ProblemKind::SharedTargetname, "shared-targetname", Severity::Note,
     "a targetname given to two entities"},
    {ProblemKind::UntargetedName, "untargeted-name", Severity::Note,
     "a targetname that no link key names"},
    {ProblemKind::BadVector, "bad-vector", Severity::Warning,
     "origin, angles, mins, maxs, _color or color that is not three numbers"},
    {ProblemKind::BadNumber, "bad-number", Severity::Warning,
     "angle or spawnflags, or a number key of the definitions, that is not a number"},
    {ProblemKind::TooManyEntities, "too-many-entities", Severity::Warning,
     "more entities than the limits allow (1000 for a multiplayer map)"},
    {ProblemKind::OutsideMap, "outside-map", Severity::Warning,
     "an origin outside the map size the definitions give"},
    {ProblemKind::UnknownClass, "unknown-class", Severity::Warning,
     "a classname the definitions do not know"},
    {ProblemKind::UnknownKey, "unknown-key", Severity::Warning,
     "a key the entity's class does not know"},
    {ProblemKind::BadChoice, "bad-choice", Severity::Warning,
     "a value outside the list of a key's choices"},
    {ProblemKind::UnknownSpawnflag, "unknown-spawnflag", Severity::Warning,
     "a spawnflags bit the class does not define"},
    {ProblemKind::TextTooLarge, "text-too-large", Severity::Warning,
     "an entity text larger than the limits allow"},
    {ProblemKind::TooManyPairs, "too-many-pairs", Severity::Warning,
     "an entity with more pairs than the limits allow"},
    {ProblemKind::LongKey, "long-key", Severity::Warning, "a key longer than the limits allow"},
    {ProblemKind::LongValue, "long-value", Severity::Warning,
     "a value longer than the limits allow"},
}};

// A row left out is caught too: the array fills its end with zeroed rows whose kind is Syntax, so
// with 24 rows the test fails at index 24.
constexpr bool inEnumOrder() {
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (kKinds[i].kind != static_cast<ProblemKind>(i)) {
            return false;
        }
    }
    return true;
}
static_assert(inEnumOrder(), "the table of kinds follows the enum");

}  // namespace

const std::array<ProblemKindInfo, kProblemKindCount>& problemKinds() {
    return kKinds;
}

// The kind is used as an index without a range check, so it must be one of the enumerators.
const ProblemKindInfo& infoOf(ProblemKind kind) {
    return kKinds[static_cast<std::size_t>(kind)];
}

// The match is exact and minds case: "long-key" gives LongKey, "Long-Key" gives nothing.
std::optional<ProblemKind> problemKindNamed(std::string_view name) {
    for (const ProblemKindInfo& info : kKinds) {
        if (info.name == name) {
            return info.kind;
        }
    }
    return std::nullopt;
}

std::string_view severityName(Severity severity) {
    switch (severity) {
        case Severity::Note:
            return "note";
        case Severity::Warning:
            return "warning";
        // Leaves the switch so that the function ends in a return for whatever value it gets.
        case Severity::Error:
            break;
    }
    return "error";
}

// Ignoring a kind wins over a severity chosen for it, whichever was set first.
std::optional<Severity> ProblemPolicy::apply(ProblemKind kind) const {
    if (m_ignored[index(kind)]) {
        return std::nullopt;
    }
    const Severity severity = m_choice[index(kind)].value_or(infoOf(kind).severity);
    // Relies on the enum's order, Note < Warning < Error. The chosen severity is what is compared:
    // with a minimum of Warning, an untargeted-name (a Note) is dropped, but is reported once the
    // user raises it to Error.
    if (severity < m_minimum) {
        return std::nullopt;
    }
    return severity;
}

}  // namespace vantor::entities

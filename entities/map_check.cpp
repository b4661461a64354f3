/*
 * Checks the entities of a map text, received as a stream of events, and gathers the problems
 * found. An entity's pairs are buffered from entityOpened until it closes, then judged together by
 * checkEntity, which hands each value to checkValue and stores the targetnames and targets. Those
 * links and the checks on the map as a whole wait for finish, because a target may name an entity
 * further down. Each problem passes through the policy, which gives its severity or drops it.
 * Definitions are optional: without them only the rules written here apply. Events must come in
 * text order, with finish last.
 */
#include "entities/map_check.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>
#include <utility>

#include "entities/entity_lines.h"

namespace vantor::entities {

namespace {

// More entities than this are too many for a multiplayer map, as Verify's box says.
constexpr std::int64_t kMultiplayerEntityLimit = 1000;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A decimal number as the engines read one: a sign, digits with at most one point, at least one
// digit, and an exponent.
bool isNumber(std::string_view text) {
    // One index walks sign, digits and exponent in turn, and the text is a number only if it ends
    // up at the very end. "-1.5e3" passes, as do "5." and ".5"; "1.2.3" stops at the second point
    // and fails.
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        ++at;
    }
    bool digits = false;
    bool point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // Rejects the empty text, a lone sign and a lone point, none of which has a digit.
    if (!digits) {
        return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
            ++at;
        }
        const std::size_t exponent = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        // An exponent mark needs at least one digit after it, so "1e" and "1e+" are no numbers.
        if (at == exponent) {
            return false;
        }
    }
    return at == text.size();
}

bool isInteger(std::string_view text) {
    // Only one sign is skipped: in "+-5" the minus is then met as a non-digit and fails. The size
    // of the number is not looked at, so a caller that converts it must handle overflow itself.
    std::size_t at = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    if (at == text.size()) {
        return false;
    }
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') {
            return false;
        }
    }
    return true;
}

// Counts the numbers of a value separated by blanks; -1 when one is no number. With out, also
// reads them (only what the map's limits need: reading a double costs more than checking it).
int countNumbers(std::string_view value, double* out, int room) {
    // An empty or all-blank value gives 0, not -1. Callers that want exactly three numbers reject
    // both with one comparison.
    int count = 0;
    std::size_t at = 0;
    while (at < value.size()) {
        if (isBlank(value[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < value.size() && !isBlank(value[end])) {
            ++end;
        }
        const std::string_view word = value.substr(at, end - at);
        if (!isNumber(word)) {
            return -1;
        }
        // Room bounds only the writing, not the counting, so "1 2 3 4" still returns 4 and the
        // caller sees that there is one too many.
        if (out != nullptr && count < room) {
            // std::from_chars takes a leading minus but no plus, so the plus that isNumber allows
            // is stepped over.
            const char* first = word.data() + (word.front() == '+' ? 1 : 0);
            std::from_chars(first, word.data() + word.size(), out[count]);
        }
        ++count;
        at = end;
    }
    return count;
}

// What the check does with a key whatever the definitions say. Found by length first: this runs
// for every pair.
enum class KeyRole { Other, Classname, Origin, Vector, Angle, Spawnflags, Target, Targetname };

// A role fixes how a value is judged, so near-identical keys part here: "angle" must be one
// number, "angles" three. A key added to this switch must stand under the case of its exact
// length, or it is never matched.
KeyRole roleOf(std::string_view key) {
    switch (key.size()) {
        case 4:
            return key == "mins" || key == "maxs" ? KeyRole::Vector : KeyRole::Other;
        case 5:
            return key == "color"   ? KeyRole::Vector
                   : key == "angle" ? KeyRole::Angle
                                    : KeyRole::Other;
        case 6:
            return key == "origin"                      ? KeyRole::Origin
                   : key == "angles" || key == "_color" ? KeyRole::Vector
                   : key == "target"                    ? KeyRole::Target
                                                        : KeyRole::Other;
        case 9:
            return key == "classname" ? KeyRole::Classname : KeyRole::Other;
        case 10:
            return key == "spawnflags"   ? KeyRole::Spawnflags
                   : key == "targetname" ? KeyRole::Targetname
                   : key == "killtarget" ? KeyRole::Target
                                         : KeyRole::Other;
        default:
            return KeyRole::Other;
    }
}

// Keys every class has, whether its definition lists them or not: those the map compilers
// write (origin, a brush entity's model) and their own, which begin with "_".
bool isUniversalKey(std::string_view key, KeyRole role, ClassKind kind) {
    // Angle, target and targetname are not in this list, nor are vectors such as "mins". A class
    // whose definition lacks one of them gets an UnknownKey problem, although the value is still
    // checked by its role.
    return role == KeyRole::Classname || role == KeyRole::Origin || role == KeyRole::Spawnflags ||
           (key == "model" && kind == ClassKind::Solid) || key.starts_with('_');
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    out.append(text);
    out.push_back('"');
    return out;
}

std::string didYouMean(const std::optional<std::string>& suggestion) {
    return suggestion ? "; did you mean " + quoted(*suggestion) + "?" : std::string();
}

std::string numberText(double value) {
    // std::to_chars without a format writes the shortest text that reads back as the same double,
    // 4096 as "4096", and that fits in 32 characters.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

// What the check remembers between events. One part describes the current entity and is
// overwritten by the next; the other, from kept onward, grows until the end of the map.
struct MapCheck::State {
    const EntityDefinitions* definitions = nullptr;
    ProblemPolicy policy;
    std::vector<Problem> problems;

    struct Pair {
        std::string_view key;
        std::string_view value;
        std::int64_t line = 0;
        KeyRole role = KeyRole::Other;
    };
    // Offsets instead of views, because entityBytes may move its bytes whenever another pair is
    // appended.
    struct StoredPair {
        std::size_t keyAt;
        std::size_t keyLength;
        std::size_t valueAt;
        std::size_t valueLength;
        std::int64_t line;
    };
    // The entity being read: its pairs are kept, their bytes one after the other in a buffer
    // that is reused, until it closes, since what a key means may depend on a classname that
    // comes after it.
    bool inside = false;
    std::int64_t openLine = 0;
    // Starts at -1 and goes up by one as an entity opens, so the first is entity 0. Entities that
    // are broken off by a fault take a number too.
    std::int64_t entityNumber = -1;  // of the entity being read or last read
    std::string entityBytes;
    // Never shrinks, so its slots serve entity after entity. Only the first pairCount of them
    // belong to the current one; the rest are left over from longer entities.
    std::vector<StoredPair> stored;
    std::vector<Pair> pairs;  // views of stored, made when the entity is checked
    std::size_t pairCount = 0;

    // Targetnames, targets and the classnames of their entities, one after the other: the
    // links are looked at when the whole text is read.
    std::string kept;
    // A place in kept. It stays good while kept grows, where a string_view could be left dangling
    // by a reallocation.
    struct Span {
        std::size_t at = 0;
        std::size_t length = 0;
    };
    Span keep(std::string_view text) {
        const Span span{kept.size(), text.size()};
        kept.append(text);
        return span;
    }
    std::string_view keptText(const Span& span) const {
        return std::string_view(kept).substr(span.at, span.length);
    }

    // Counts only entities that reached their closing event, so it can be lower than entityNumber
    // + 1.
    std::int64_t closedCount = 0;
    std::int64_t tooManyLine = 0;  // where the entity over the limit opens
    // Stays -1 until a worldspawn is seen; afterwards it holds the first one, even when more
    // follow.
    std::int64_t worldspawnEntity = -1;
    std::int64_t worldspawnLine = 0;

    struct Name {
        std::int64_t line;
        std::int64_t entity;
        Span classname;
        bool targeted = false;
    };
    // One entry for each distinct name, describing the first entity that has it. Later entities
    // with the same name are reported against that entry and do not replace it.
    std::unordered_map<std::string, Name> targetnames;
    struct Reference {
        Span name;
        bool kill;  // killtarget, else target
        Span classname;
        std::int64_t line;
        std::int64_t entity;
    };
    // Every non-empty target and killtarget, resolved in finish. The names are spans of kept
    // because entityBytes is cleared when the next entity opens.
    std::vector<Reference> references;
    // Remembers the nearest class name found for each unknown classname, also when there was none,
    // so that a hundred entities of one unknown class cost one search.
    std::unordered_map<std::string, std::optional<std::string>> classSuggestions;

    // The text is made only for a problem that is reported: most checks pass, and a policy may
    // silence thousands of problems of one kind.
    template <typename Text>
    void report(ProblemKind kind, std::int64_t line, std::int64_t entity, Text&& text) {
        if (const std::optional<Severity> severity = policy.apply(kind)) {
            problems.push_back({line, entity, kind, *severity, std::string(text())});
        }
    }

    static std::string who(std::int64_t entity, std::string_view classname) {
        std::string text = "entity " + std::to_string(entity);
        if (!classname.empty()) {
            text += " (" + std::string(classname) + ")";
        }
        return text;
    }

    // definition: the key's in klass, or null.
    void checkValue(const Pair& pair, std::string_view classname, const ResolvedClass* klass,
                    const KeyDefinition* definition);
    // broken: a grammar fault ended the entity, so a classname may stand in what was not read.
    void checkEntity(bool broken = false);
    void finish();
};

// The role is asked before the definition: vectors, origins, spawnflags and angles are judged by
// the fixed rules and return, whatever type the definition gives them. Only the remaining keys are
// held against their definition, and a key without one passes unchecked.
void MapCheck::State::checkValue(const Pair& pair, std::string_view classname,
                                 const ResolvedClass* klass, const KeyDefinition* definition) {
    const std::string_view key = pair.key;
    const std::string_view value = pair.value;
    const auto subject = [&] {
        return who(entityNumber, classname) + ": " + std::string(key) + " " + quoted(value);
    };
    if (pair.role == KeyRole::Vector || pair.role == KeyRole::Origin) {
        // The numbers are read only for an origin, and only when the definitions give both ends of
        // the coordinate range. In the other cases the limits stay null and just the count is
        // checked.
        const MapLimits* limits = definitions != nullptr && pair.role == KeyRole::Origin &&
                                          definitions->limits().minCoordinate &&
                                          definitions->limits().maxCoordinate
                                      ? &definitions->limits()
                                      : nullptr;
        double numbers[3] = {};
        if (countNumbers(value, limits != nullptr ? numbers : nullptr, 3) != 3) {
            report(ProblemKind::BadVector, pair.line, entityNumber,
                   [&] { return subject() + " should be three numbers"; });
            return;
        }
        // Both ends belong to the map: with a range of -4096 to 4096, a coordinate of 4096 passes
        // and 4097 is reported. One problem covers all three coordinates.
        if (limits != nullptr && std::any_of(std::begin(numbers), std::end(numbers), [&](double c) {
                return c < *limits->minCoordinate || c > *limits->maxCoordinate;
            })) {
            report(ProblemKind::OutsideMap, pair.line, entityNumber, [&] {
                return subject() + " lies outside the map, whose coordinates run from " +
                       numberText(*limits->minCoordinate) + " to " +
                       numberText(*limits->maxCoordinate);
            });
        }
        return;
    }
    if (pair.role == KeyRole::Spawnflags) {
        if (!isInteger(value)) {
            report(ProblemKind::BadNumber, pair.line, entityNumber,
                   [&] { return subject() + " should be a whole number"; });
            return;
        }
        // Without a class there are no known flags to compare with, so the check ends at the form
        // of the number.
        if (klass == nullptr) {
            return;
        }
        std::int64_t flags = 0;
        // The isInteger test above has ruled out an empty value, so front has a character to read.
        const char* first = value.data() + (value.front() == '+' ? 1 : 0);
        const auto [end, error] = std::from_chars(first, value.data() + value.size(), flags);
        // Engines read the value as a 32-bit number; its bits are the flags.
        const auto bits = static_cast<std::uint32_t>(error == std::errc() ? flags : -1);
        // With value 5 and known flags 1, the bits are 101 and the mask leaves 100, so the problem
        // names bit 4. With no known flags it names bits 1, 4.
        const std::uint32_t unknown = bits & ~klass->knownFlags;
        if (unknown != 0) {
            std::string list;
            // Shifting the highest bit of an unsigned number once more gives 0, which ends the
            // loop after 32 rounds.
            for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
                if ((unknown & bit) != 0) {
                    list += (list.empty() ? "" : ", ") + std::to_string(bit);
                }
            }
            report(ProblemKind::UnknownSpawnflag, pair.line, entityNumber, [&] {
                // A comma is in the list only when it holds two or more bits, so it also settles
                // singular or plural.
                return subject() + " sets " +
                       (list.find(',') == std::string::npos ? "bit " : "bits ") + list +
                       ", which class " + quoted(klass->name) + " does not define";
            });
        }
        return;
    }
    if (pair.role == KeyRole::Angle) {
        if (!isNumber(value)) {
            report(ProblemKind::BadNumber, pair.line, entityNumber,
                   [&] { return subject() + " should be a number"; });
        }
        return;
    }
    if (definition == nullptr) {
        return;
    }
    if ((definition->type == "integer" && !isInteger(value)) ||
        (definition->type == "float" && !isNumber(value))) {
        report(ProblemKind::BadNumber, pair.line, entityNumber, [&] {
            return subject() + " should be " +
                   (definition->type == "integer" ? "a whole number" : "a number");
        });
        return;
    }
    // A choices key whose definition lists no values accepts anything. Values are compared as
    // text, so "01" does not match a choice "1".
    if (definition->isChoices() && !definition->choices.empty()) {
        const bool listed =
            std::any_of(definition->choices.begin(), definition->choices.end(),
                        [&](const KeyChoice& choice) { return choice.value == value; });
        if (!listed) {
            std::string list;
            for (const KeyChoice& choice : definition->choices) {
                list += (list.empty() ? "" : ", ") + choice.value;
            }
            report(ProblemKind::BadChoice, pair.line, entityNumber,
                   [&] { return subject() + " is not one of its values (" + list + ")"; });
        }
    }
}

// Works in a fixed order: views of the pairs, then the classname, then its class, then each pair,
// since the later steps need what the earlier ones found. The views in pairs point into
// entityBytes, so nothing may be appended to it while this runs.
void MapCheck::State::checkEntity(bool broken) {
    const std::int64_t entity = entityNumber;
    pairs.resize(pairCount);
    for (std::size_t i = 0; i < pairCount; ++i) {
        const StoredPair& at = stored[i];
        const std::string_view key = std::string_view(entityBytes).substr(at.keyAt, at.keyLength);
        pairs[i] = {key, std::string_view(entityBytes).substr(at.valueAt, at.valueLength), at.line,
                    roleOf(key)};
    }
    std::optional<Span> keptClassname;  // kept once, for the first link of the entity
    const auto classnameSpan = [&](std::string_view classname) {
        if (!keptClassname) {
            keptClassname = keep(classname);
        }
        return *keptClassname;
    };
    std::string_view classname;
    std::int64_t classnameLine = openLine;
    // The first classname pair decides, even if its value is empty; a second one is only reported
    // as a duplicate key.
    for (std::size_t i = 0; i < pairCount; ++i) {
        if (pairs[i].role == KeyRole::Classname) {
            classname = pairs[i].value;
            classnameLine = pairs[i].line;
            break;
        }
    }
    if (classname.empty()) {
        if (!broken) {
            report(ProblemKind::MissingClassname, openLine, entity,
                   [&] { return who(entity, {}) + " has no classname"; });
        }
    } else if (classname == "worldspawn") {
        // The first worldspawn is not overwritten, so a third one is also reported against the
        // first.
        if (worldspawnEntity >= 0) {
            report(ProblemKind::DuplicateWorldspawn, classnameLine, entity, [&] {
                return who(entity, classname) + " is a second worldspawn; the first is entity " +
                       std::to_string(worldspawnEntity) + " (line " +
                       std::to_string(worldspawnLine) + ")";
            });
        } else {
            worldspawnEntity = entity;
            worldspawnLine = classnameLine;
            if (entity != 0) {
                report(ProblemKind::WorldspawnNotFirst, classnameLine, entity,
                       [&] { return who(entity, classname) + " should be the first entity"; });
            }
        }
    }

    const ResolvedClass* klass = nullptr;
    if (definitions != nullptr && !classname.empty()) {
        // A null class, for want of definitions or because the name is unknown, turns off the key
        // name checks below. An unknown class thus gives one problem and not one more for each of
        // its keys.
        klass = definitions->find(classname);
        if (klass == nullptr) {
            // Not a structured binding: some compilers cannot capture one in a lambda yet.
            const auto emplaced = classSuggestions.try_emplace(std::string(classname));
            std::optional<std::string>& suggestion = emplaced.first->second;
            if (emplaced.second) {
                suggestion = definitions->nearestClass(classname);
            }
            report(ProblemKind::UnknownClass, classnameLine, entity, [&] {
                return who(entity, {}) + ": the definitions know no class " + quoted(classname) +
                       didYouMean(suggestion);
            });
        }
    }

    for (std::size_t i = 0; i < pairCount; ++i) {
        const Pair& pair = pairs[i];
        for (std::size_t j = 0; j < i; ++j) {
            if (pairs[j].key == pair.key) {
                report(ProblemKind::DuplicateKey, pair.line, entity, [&] {
                    return who(entity, classname) + " gives key " + quoted(pair.key) +
                           " a second time (first on line " + std::to_string(pairs[j].line) + ")";
                });
                break;
            }
        }
        const KeyDefinition* definition = klass != nullptr ? klass->key(pair.key) : nullptr;
        if (klass != nullptr && definition == nullptr &&
            !isUniversalKey(pair.key, pair.role, klass->kind)) {
            report(ProblemKind::UnknownKey, pair.line, entity, [&] {
                return who(entity, classname) + ": class " + quoted(classname) + " has no key " +
                       quoted(pair.key) + didYouMean(nearestName(pair.key, klass->keyNames()));
            });
        }
        checkValue(pair, classname, klass, definition);

        // An empty value is neither a name nor a link: kept as one, empty targets would be
        // reported as naming nothing.
        if (pair.value.empty()) {
            continue;
        }
        if (pair.role == KeyRole::Target) {
            // Both keys share the Target role, so the key itself must tell which word the message
            // uses later.
            references.push_back({keep(pair.value), pair.key == "killtarget",
                                  classnameSpan(classname), pair.line, entity});
        } else if (pair.role == KeyRole::Targetname) {
            // The definition of the entity at hand decides, not that of the first entity with the
            // name.
            const bool unique = definition != nullptr && definition->unique;
            auto [found, fresh] = targetnames.try_emplace(std::string(pair.value));
            if (fresh) {
                found->second = Name{pair.line, entity, classnameSpan(classname)};
            } else {
                const Name& first = found->second;
                const auto text = [&] {
                    return who(entity, classname) + ": targetname " + quoted(pair.value) +
                           " is also given to " + who(first.entity, keptText(first.classname)) +
                           " (line " + std::to_string(first.line) + ")";
                };
                if (unique) {
                    report(ProblemKind::DuplicateTargetname, pair.line, entity,
                           [&] { return text() + ", and must be unique"; });
                } else {
                    report(ProblemKind::SharedTargetname, pair.line, entity, text);
                }
            }
        }
    }
}

void MapCheck::State::finish() {
    // This loop must run before the next one, because it sets the targeted marks that the next one
    // reads. Entities that share a name share one mark, so a single link is enough for all of
    // them.
    for (const Reference& reference : references) {
        const auto found = targetnames.find(std::string(keptText(reference.name)));
        if (found != targetnames.end()) {
            found->second.targeted = true;
            continue;
        }
        report(ProblemKind::UnknownTarget, reference.line, reference.entity, [&] {
            return who(reference.entity, keptText(reference.classname)) + ": " +
                   (reference.kill ? "killtarget " : "target ") + quoted(keptText(reference.name)) +
                   " names no entity's targetname";
        });
    }
    for (const auto& entry : targetnames) {
        const std::string& name = entry.first;
        const Name& info = entry.second;
        if (!info.targeted) {
            report(ProblemKind::UntargetedName, info.line, info.entity, [&] {
                return who(info.entity, keptText(info.classname)) +
                       ": no target or killtarget names " + "targetname " + quoted(name);
            });
        }
    }
    if (worldspawnEntity < 0 && closedCount > 0) {
        report(ProblemKind::MissingWorldspawn, 1, -1,
               [&] { return "the map has no worldspawn entity"; });
    }
    // Exactly 1000 entities pass; from 1001 on, the problem stands where the 1001st closed entity
    // opens, which entityClosed noted.
    if (closedCount > kMultiplayerEntityLimit) {
        report(ProblemKind::TooManyEntities, tooManyLine, -1, [&] {
            return "the map has " + std::to_string(closedCount) +
                   " entities; a multiplayer map should keep below " +
                   std::to_string(kMultiplayerEntityLimit);
        });
    }
    // Problems found at the end come from all over the text; the stable sort keeps those of one
    // line in the order they were found.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
}

// The definitions are held by pointer and not owned, so they must outlive the check; null means
// there are none. The policy is copied.
MapCheck::MapCheck(const EntityDefinitions* definitions, const ProblemPolicy& policy)
    : m_state(std::make_unique<State>()) {
    m_state->definitions = definitions;
    m_state->policy = policy;
}

// Defined here, where State is a complete type, because std::unique_ptr needs that to delete it.
MapCheck::~MapCheck() = default;

void MapCheck::entityOpened(std::int64_t line) {
    State& s = *m_state;
    s.inside = true;
    s.openLine = line;
    ++s.entityNumber;
    // Setting the count back is what discards the last entity's pairs; the slots in stored stay
    // for reuse and are overwritten by pair.
    s.pairCount = 0;
    s.entityBytes.clear();
}

void MapCheck::pair(std::int64_t line, std::string_view key, std::string_view value) {
    State& s = *m_state;
    // A slot is added only when this entity has more pairs than any before it.
    if (s.pairCount == s.stored.size()) {
        s.stored.emplace_back();
    }
    State::StoredPair& pair = s.stored[s.pairCount++];
    // Each offset is taken just before its append. For the first pair "classname" "worldspawn",
    // the key lies at 0 with length 9 and the value at 9 with length 10.
    pair.keyAt = s.entityBytes.size();
    pair.keyLength = key.size();
    s.entityBytes.append(key);
    pair.valueAt = s.entityBytes.size();
    pair.valueLength = value.size();
    s.entityBytes.append(value);
    pair.line = line;
}

void MapCheck::entityClosed(std::int64_t /*line*/) {
    State& s = *m_state;
    s.inside = false;
    ++s.closedCount;
    // Equality, not greater-than, so that the line is noted once and later entities do not move
    // it.
    if (s.closedCount == kMultiplayerEntityLimit + 1) {
        s.tooManyLine = s.openLine;
    }
    s.checkEntity();
}

void MapCheck::grammarFault(std::int64_t line, std::string_view message) {
    State& s = *m_state;
    if (s.inside) {
        // What was read of the entity before the fault is checked as far as it goes.
        s.inside = false;
        s.checkEntity(true);
    }
    // One problem a line: the message's own line break becomes a space.
    std::string text(message);
    std::replace(text.begin(), text.end(), '\n', ' ');
    // The line break matters to whoever prints one problem to a line. The text can be moved out
    // because report asks for it no more than once.
    s.report(ProblemKind::Syntax, line, -1, [&] { return std::move(text); });
}

void MapCheck::zeroByte(std::int64_t line) {
    m_state->report(ProblemKind::ZeroByte, line, -1, [&] { return std::string(kZeroByteInLine); });
}

void MapCheck::textAfterEnd(std::int64_t line) {
    m_state->report(ProblemKind::TextAfterEnd, line, -1,
                    [&] { return "text after the last entity"; });
}

// To be called once, after the last event: it moves the problems out and leaves the rest of the
// state as it is. An entity still open is checked but not counted in entityCount.
MapCheckResult MapCheck::finish(std::int64_t lineCount) {
    State& s = *m_state;
    if (s.inside) {
        s.report(ProblemKind::UnclosedEntity, s.openLine, s.entityNumber,
                 [&] { return State::who(s.entityNumber, {}) + " is never closed"; });
        // Its names and links still count, so that they do not make problems elsewhere.
        s.checkEntity();
    }
    s.finish();
    MapCheckResult result;
    result.opened = true;
    result.lineCount = lineCount;
    result.entityCount = s.closedCount;
    result.problems = std::move(s.problems);
    return result;
}

}  // namespace vantor::entities

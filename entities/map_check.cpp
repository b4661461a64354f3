#include "entities/map_check.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <utility>

#include "entities/ascii_case.h"
#include "entities/entity_lines.h"
#include "entities/key_roles.h"
#include "entities/name_table.h"
#include "entities/text_parts.h"

namespace vantor::entities {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A decimal number as the engines read one: a sign, digits with at most one point, at least one
// digit, and an exponent.
bool isNumber(std::string_view text) {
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
        if (at == exponent) {
            return false;
        }
    }
    return at == text.size();
}

bool isInteger(std::string_view text) {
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
        if (out != nullptr && count < room) {
            const char* first = word.data() + (word.front() == '+' ? 1 : 0);
            std::from_chars(first, word.data() + word.size(), out[count]);
        }
        ++count;
        at = end;
    }
    return count;
}

std::string numberText(double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

// A problem as a part of the text finds it: its numbers count from the part's start and its
// text is made only when the parts are joined, so that a part needs nothing of those before it.
// Worldspawns and targetnames are noted in their place and judged at the join, where the whole
// map's first of each is known.
enum class Pending { None, Worldspawn, Targetname };

struct Span {
    std::size_t at = 0;
    std::size_t length = 0;
};

struct Finding {
    ProblemKind kind = ProblemKind::Syntax;
    Pending pending = Pending::None;
    std::int64_t line = 0;
    std::int64_t entity = -1;
    Span classname;
    Span key;
    Span value;                     // a Syntax finding's message
    std::int64_t firstLine = 0;     // DuplicateKey: where the key was first given
    std::uint32_t unknownBits = 0;  // UnknownSpawnflag
    bool wholeNumber = false;       // BadNumber: a whole number is asked for, not any number
    bool unique = false;            // a noted name: the definitions say it must be unique
    std::int64_t count = 0;         // TooManyPairs, LongKey, LongValue: what the entity has
    const ResolvedClass* klass = nullptr;
    const KeyDefinition* definition = nullptr;
};

struct MapCheck::State {
    const EntityDefinitions* definitions = nullptr;
    ProblemPolicy policy;
    CheckSettings settings;
    std::vector<Finding> findings;  // in the order found

    struct Pair {
        std::string_view key;
        std::string_view value;
        std::int64_t line = 0;
        KeyRole role = KeyRole::Other;
    };
    struct Stored {
        std::size_t at;  // into its buffer
        std::size_t keyLength;
        std::size_t valueLength;
        std::int64_t line;
    };

    // The entity being read. Most entities give their classname first: a pair is checked as it
    // comes once the classname is known, and only those before it are kept (their bytes one
    // after the other in a buffer that is reused) until it comes or the entity ends. The keys
    // are kept for the duplicate check, likewise.
    bool inside = false;
    std::int64_t openLine = 0;
    std::int64_t entityNumber = -1;  // of the entity being read or last read
    bool classnameKnown = false;
    bool emptyClassname = false;  // the first classname pair is empty
    std::string classname;        // of the entity being read; "" when it has none
    std::optional<Span> keptClassname;
    const ResolvedClass* klass = nullptr;
    std::string waitingBytes;
    std::vector<Stored> waiting;
    std::size_t waitingCount = 0;
    std::string keyBytes;
    std::vector<Stored> keys;
    std::size_t keyCount = 0;
    // The entity's keys by their hash ignoring case, so that a key given again is found at
    // once however many the entity has: each slot holds a key's index + 1 when its round is
    // the entity's.
    std::vector<std::uint32_t> keySlots;
    std::vector<std::uint32_t> keySlotRounds;
    std::uint32_t keyRound = 0;
    // The entity text's size as written with line feeds, for the limits.
    std::int64_t textBytes = 0;

    // The bytes findings and links refer to, one after the other.
    std::string kept;
    Span keep(std::string_view text) {
        const Span span{kept.size(), text.size()};
        kept.append(text);
        return span;
    }
    std::string_view keptText(const Span& span) const {
        return std::string_view(kept).substr(span.at, span.length);
    }
    // The entity's classname, kept once when a finding or link first needs it.
    Span classnameSpan() {
        if (!keptClassname) {
            keptClassname = keep(classname);
        }
        return *keptClassname;
    }

    std::int64_t closedCount = 0;
    // Where the first entities closed open, up to the one over the multiplayer limit.
    std::vector<std::int64_t> closedOpenLines;

    struct Reference {
        Span name;
        Span key;
        bool strict;  // the name must be an entity's (not a classname)
        Span classname;
        std::int64_t line;
        std::int64_t entity;
    };
    std::vector<Reference> references;

    void note(Finding finding) {
        if (finding.pending != Pending::None || policy.apply(finding.kind)) {
            findings.push_back(finding);
        }
    }
    void note(ProblemKind kind, std::int64_t line, std::int64_t entity) {
        if (!policy.apply(kind)) {
            return;
        }
        Finding finding;
        finding.kind = kind;
        finding.line = line;
        finding.entity = entity;
        findings.push_back(finding);
    }
    // A finding of one pair of the entity.
    Finding pairFinding(ProblemKind kind, const Pair& pair) {
        Finding finding;
        finding.kind = kind;
        finding.line = pair.line;
        finding.entity = entityNumber;
        finding.classname = classnameSpan();
        finding.key = keep(pair.key);
        finding.value = keep(pair.value);
        finding.klass = klass;
        return finding;
    }
    void notePair(ProblemKind kind, const Pair& pair, const KeyDefinition* definition = nullptr) {
        if (!policy.apply(kind)) {
            return;
        }
        Finding finding;
        finding.kind = kind;
        finding.line = pair.line;
        finding.entity = entityNumber;
        finding.classname = classnameSpan();
        finding.key = keep(pair.key);
        finding.value = keep(pair.value);
        finding.klass = klass;
        finding.definition = definition;
        findings.push_back(finding);
    }
    // The earlier pair of the entity with key, ignoring case, or null; key is added after.
    const Stored* givenBefore(std::string_view key, std::int64_t line);

    void take(const Pair& pair);
    // The classname is known (at line), or the entity ended without one (classname "").
    void classnameFound(std::string_view name, std::int64_t line, bool broken);
    void checkPair(const Pair& pair);
    void checkValue(const Pair& pair, const KeyDefinition* definition);
    // The entity ends; broken: a grammar fault ended it, so a classname may stand in what was
    // not read.
    void endEntity(bool broken);
};

void MapCheck::State::take(const Pair& pair) {
    if (classnameKnown) {
        checkPair(pair);
        return;
    }
    if (pair.role == KeyRole::Classname && !emptyClassname) {
        if (!pair.value.empty()) {
            classnameFound(pair.value, pair.line, false);
            checkPair(pair);
            return;
        }
        // The first classname is the entity's, even when empty; whether that is reported
        // depends on how the entity ends.
        emptyClassname = true;
    }
    if (waitingCount == waiting.size()) {
        waiting.emplace_back();
    }
    waiting[waitingCount++] = {waitingBytes.size(), pair.key.size(), pair.value.size(), pair.line};
    waitingBytes.append(pair.key).append(pair.value);
}

void MapCheck::State::classnameFound(std::string_view name, std::int64_t line, bool broken) {
    classnameKnown = true;
    classname.assign(name);
    if (name.empty()) {
        if (!broken) {
            note(ProblemKind::MissingClassname, openLine, entityNumber);
        }
    } else if (name == "worldspawn") {
        Finding finding;
        finding.pending = Pending::Worldspawn;
        finding.line = line;
        finding.entity = entityNumber;
        finding.classname = classnameSpan();
        note(finding);
    }
    if (definitions != nullptr && !name.empty()) {
        klass = definitions->find(name);
        if (klass == nullptr && policy.apply(ProblemKind::UnknownClass)) {
            Finding finding;
            finding.kind = ProblemKind::UnknownClass;
            finding.line = line;
            finding.entity = entityNumber;
            finding.classname = classnameSpan();
            findings.push_back(finding);
        }
    }
    // The pairs before the classname, in their order.
    for (std::size_t i = 0; i < waitingCount; ++i) {
        const Stored& at = waiting[i];
        const std::string_view bytes(waitingBytes.data() + at.at, at.keyLength + at.valueLength);
        const std::string_view key = bytes.substr(0, at.keyLength);
        checkPair({key, bytes.substr(at.keyLength), at.line, roleOf(key)});
    }
    waitingCount = 0;
}

namespace {

std::uint64_t keyHash(std::string_view key) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : key) {
        h = (h ^ static_cast<unsigned char>(asciiLower(c))) * 1099511628211ull;
    }
    return h ^ (h >> 31);
}

}  // namespace

const MapCheck::State::Stored* MapCheck::State::givenBefore(std::string_view key,
                                                            std::int64_t line) {
    if (2 * (keyCount + 1) > keySlots.size()) {
        // Room for twice the keys; those of the entity so far are placed again.
        const std::size_t size = std::max<std::size_t>(16, 4 * (keyCount + 1));
        std::size_t slots = 16;
        while (slots < size) {
            slots *= 2;
        }
        keySlots.assign(slots, 0);
        keySlotRounds.assign(slots, 0);
        keyRound = 1;
        const std::size_t mask = slots - 1;
        for (std::size_t k = 0; k < keyCount; ++k) {
            const std::string_view earlier(keyBytes.data() + keys[k].at, keys[k].keyLength);
            std::size_t at = keyHash(earlier) & mask;
            while (keySlotRounds[at] == keyRound) {
                at = (at + 1) & mask;
            }
            keySlotRounds[at] = keyRound;
            keySlots[at] = static_cast<std::uint32_t>(k + 1);
        }
    }
    const std::size_t mask = keySlots.size() - 1;
    std::size_t at = keyHash(key) & mask;
    for (; keySlotRounds[at] == keyRound; at = (at + 1) & mask) {
        const Stored& earlier = keys[keySlots[at] - 1];
        if (equalsIgnoringAsciiCase(
                std::string_view(keyBytes.data() + earlier.at, earlier.keyLength), key)) {
            return &earlier;
        }
    }
    if (keyCount == keys.size()) {
        keys.emplace_back();
    }
    keys[keyCount++] = {keyBytes.size(), key.size(), 0, line};
    keyBytes.append(key);
    keySlotRounds[at] = keyRound;
    keySlots[at] = static_cast<std::uint32_t>(keyCount);
    return nullptr;
}

void MapCheck::State::checkPair(const Pair& pair) {
    if (const Stored* first = givenBefore(pair.key, pair.line)) {
        if (policy.apply(ProblemKind::DuplicateKey)) {
            Finding finding = pairFinding(ProblemKind::DuplicateKey, pair);
            finding.firstLine = first->line;
            findings.push_back(finding);
        }
    }
    textBytes += static_cast<std::int64_t>(pair.key.size() + pair.value.size()) + 6;
    const CheckLimits& limits = settings.limits;
    if (limits.keyLength > 0 && static_cast<std::int64_t>(pair.key.size()) > limits.keyLength &&
        policy.apply(ProblemKind::LongKey)) {
        Finding finding = pairFinding(ProblemKind::LongKey, pair);
        finding.count = static_cast<std::int64_t>(pair.key.size());
        findings.push_back(finding);
    }
    if (limits.valueLength > 0 &&
        static_cast<std::int64_t>(pair.value.size()) > limits.valueLength &&
        policy.apply(ProblemKind::LongValue)) {
        Finding finding = pairFinding(ProblemKind::LongValue, pair);
        finding.count = static_cast<std::int64_t>(pair.value.size());
        findings.push_back(finding);
    }

    const KeyDefinition* definition = klass != nullptr ? klass->key(pair.key) : nullptr;
    if (klass != nullptr && definition == nullptr &&
        !isUniversalKey(pair.key, pair.role, klass->kind, settings.family)) {
        notePair(ProblemKind::UnknownKey, pair);
    }
    checkValue(pair, definition);

    if (pair.value.empty()) {
        return;
    }
    const KeyLink link = linkOf(pair.role, definition);
    if (link == KeyLink::Target || link == KeyLink::NameOrClass) {
        references.push_back({keep(pair.value), keep(pair.key), link == KeyLink::Target,
                              classnameSpan(), pair.line, entityNumber});
    } else if (link == KeyLink::Name) {
        Finding finding;
        finding.pending = Pending::Targetname;
        finding.line = pair.line;
        finding.entity = entityNumber;
        finding.classname = classnameSpan();
        finding.key = keep(pair.key);
        finding.value = keep(pair.value);
        finding.unique = definition != nullptr && definition->unique;
        note(finding);
    }
}

namespace {

// The rule a key's value is checked by. Where the definitions give a key a type, their type
// wins over what the key's name would say: a "color" of choices is one of its values, not three
// numbers.
enum class ValueRule { None, Vector, Color, Number, WholeNumber, Spawnflags, Choices };

bool isVectorType(std::string_view type) {
    return type == "vector" || type == "origin" || type == "angle" || type == "vecline";
}
bool isColorType(std::string_view type) {
    return type == "color255" || type == "color1" || type == "color";
}

ValueRule ruleOf(KeyRole role, const KeyDefinition* definition) {
    const std::string_view type = definition != nullptr ? definition->type : std::string_view();
    switch (role) {
        case KeyRole::Origin:
        case KeyRole::Vector:
            if (type.empty() || isVectorType(type)) {
                return ValueRule::Vector;
            }
            break;
        case KeyRole::Spawnflags:
            if (type.empty() || definition->isFlags() || type == "integer") {
                return ValueRule::Spawnflags;
            }
            break;
        case KeyRole::Angle:
            if (type.empty() || type == "integer" || type == "float" || type == "angle") {
                return ValueRule::Number;
            }
            break;
        default:
            break;
    }
    if (type == "integer") {
        return ValueRule::WholeNumber;
    }
    if (type == "float") {
        return ValueRule::Number;
    }
    if (isColorType(type)) {
        return ValueRule::Color;
    }
    if (definition != nullptr && definition->isChoices() && !definition->choices.empty()) {
        return ValueRule::Choices;
    }
    return ValueRule::None;
}

}  // namespace

void MapCheck::State::checkValue(const Pair& pair, const KeyDefinition* definition) {
    const std::string_view value = pair.value;
    switch (ruleOf(pair.role, definition)) {
        case ValueRule::None:
            return;
        case ValueRule::Vector: {
            const MapLimits* limits = definitions != nullptr && pair.role == KeyRole::Origin &&
                                              definitions->limits().minCoordinate &&
                                              definitions->limits().maxCoordinate
                                          ? &definitions->limits()
                                          : nullptr;
            double numbers[3] = {};
            if (countNumbers(value, limits != nullptr ? numbers : nullptr, 3) != 3) {
                notePair(ProblemKind::BadVector, pair);
                return;
            }
            if (limits != nullptr &&
                std::any_of(std::begin(numbers), std::end(numbers), [&](double c) {
                    return c < *limits->minCoordinate || c > *limits->maxCoordinate;
                })) {
                notePair(ProblemKind::OutsideMap, pair);
            }
            return;
        }
        case ValueRule::Color: {
            // A light's colour may carry its brightness as a fourth number.
            const int count = countNumbers(value, nullptr, 0);
            if (count != 3 && count != 4) {
                notePair(ProblemKind::BadVector, pair);
            }
            return;
        }
        case ValueRule::Spawnflags: {
            if (!isInteger(value)) {
                Finding finding = pairFinding(ProblemKind::BadNumber, pair);
                finding.wholeNumber = true;
                note(finding);
                return;
            }
            if (klass == nullptr) {
                return;
            }
            std::int64_t flags = 0;
            const char* first = value.data() + (value.front() == '+' ? 1 : 0);
            const auto [end, error] = std::from_chars(first, value.data() + value.size(), flags);
            // Engines read the value as a 32-bit number; its bits are the flags.
            const auto bits = static_cast<std::uint32_t>(error == std::errc() ? flags : -1);
            const std::uint32_t unknown = bits & ~klass->knownFlags;
            if (unknown != 0 && policy.apply(ProblemKind::UnknownSpawnflag)) {
                Finding finding = pairFinding(ProblemKind::UnknownSpawnflag, pair);
                finding.unknownBits = unknown;
                findings.push_back(finding);
            }
            return;
        }
        case ValueRule::Number:
        case ValueRule::WholeNumber: {
            const bool whole = ruleOf(pair.role, definition) == ValueRule::WholeNumber;
            if (whole ? !isInteger(value) : !isNumber(value)) {
                Finding finding = pairFinding(ProblemKind::BadNumber, pair);
                finding.wholeNumber = whole;
                note(finding);
            }
            return;
        }
        case ValueRule::Choices: {
            const bool listed =
                std::any_of(definition->choices.begin(), definition->choices.end(),
                            [&](const KeyChoice& choice) { return choice.value == value; });
            if (!listed) {
                notePair(ProblemKind::BadChoice, pair, definition);
            }
            return;
        }
    }
}

void MapCheck::State::endEntity(bool broken) {
    if (!classnameKnown) {
        classnameFound({}, openLine, broken);
    }
    const std::int64_t most = settings.limits.pairs;
    if (most > 0 && static_cast<std::int64_t>(keyCount) > most &&
        policy.apply(ProblemKind::TooManyPairs)) {
        Finding finding;
        finding.kind = ProblemKind::TooManyPairs;
        finding.line = openLine;
        finding.entity = entityNumber;
        finding.classname = classnameSpan();
        finding.count = static_cast<std::int64_t>(keyCount);
        findings.push_back(finding);
    }
}

namespace {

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
    // What a noted worldspawn or targetname turned out to be, when it is a problem: the first
    // of the map it repeats.
    struct Resolved {
        std::size_t finding;
        ProblemKind kind;
        std::int64_t firstEntity;
        std::int64_t firstLine;
        std::string_view firstClassname;
    };
    struct Part {
        const MapCheck::State* state;
        std::int64_t lineOffset;
        std::int64_t entityOffset;
        std::vector<Resolved> resolved;  // in the order of the findings
    };

    // What renders one part's texts, on its thread.
    class Renderer;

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

class Join::Renderer {
public:
    Renderer(const EntityDefinitions* definitions, const ProblemPolicy& policy,
             const CheckLimits& limits, std::vector<Problem>& out)
        : m_definitions(definitions), m_policy(policy), m_limits(limits), m_out(out) {}

    // write(TextBuilder&) writes the text, only when the problem is reported.
    template <typename Write>
    void report(ProblemKind kind, std::int64_t line, std::int64_t entity, Write&& write) {
        if (const std::optional<Severity> severity = m_policy.apply(kind)) {
            m_text.clear();
            write(m_text);
            m_out.push_back({line, entity, kind, *severity, m_text.text()});
        }
    }
    const std::optional<std::string>& classSuggestion(std::string_view classname) {
        const auto emplaced = m_classSuggestions.try_emplace(std::string(classname));
        if (emplaced.second) {
            emplaced.first->second = m_definitions->nearestClass(classname);
        }
        return emplaced.first->second;
    }
    void take(const Part& part, const Finding& finding, const Resolved* resolved);

private:
    const EntityDefinitions* m_definitions;
    const ProblemPolicy& m_policy;
    const CheckLimits& m_limits;
    std::vector<Problem>& m_out;
    TextBuilder m_text;
    std::unordered_map<std::string, std::optional<std::string>> m_classSuggestions;
};

std::vector<Problem> Join::render(std::size_t index) const {
    const Part& part = m_parts[index];
    std::vector<Problem> problems;
    Renderer renderer(m_definitions, m_policy, m_limits, problems);
    std::size_t next = 0;
    for (std::size_t k = 0; k < part.state->findings.size(); ++k) {
        const Finding& finding = part.state->findings[k];
        if (finding.pending == Pending::None) {
            renderer.take(part, finding, nullptr);
        } else if (next < part.resolved.size() && part.resolved[next].finding == k) {
            renderer.take(part, finding, &part.resolved[next++]);
        }
    }
    // An entity's pairs before its classname are checked after it, so the findings of a part
    // are in line order only once sorted; the stable sort keeps those of one line in the order
    // they were found.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    return problems;
}

void Join::Renderer::take(const Part& part, const Finding& finding, const Resolved* resolved) {
    const MapCheck::State& state = *part.state;
    const std::int64_t line = finding.line + part.lineOffset;
    const std::int64_t entity = finding.entity >= 0 ? finding.entity + part.entityOffset : -1;
    const std::int64_t lineOffset = part.lineOffset;
    const std::string_view classname = state.keptText(finding.classname);
    const std::string_view key = state.keptText(finding.key);
    const std::string_view value = state.keptText(finding.value);
    const auto subject = [&](TextBuilder& out) -> TextBuilder& {
        out.who(entity, classname) << ": " << key << " ";
        return out.quoted(value);
    };
    if (resolved != nullptr) {
        switch (resolved->kind) {
            case ProblemKind::DuplicateWorldspawn:
                report(resolved->kind, line, entity, [&](TextBuilder& out) {
                    out.who(entity, classname)
                        << " is a second worldspawn; the first is entity "
                        << resolved->firstEntity + 1 << " (line " << resolved->firstLine << ")";
                });
                return;
            case ProblemKind::WorldspawnNotFirst:
                report(resolved->kind, line, entity, [&](TextBuilder& out) {
                    out.who(entity, classname) << " should be the first entity";
                });
                return;
            default:
                report(resolved->kind, line, entity, [&](TextBuilder& out) {
                    out.who(entity, classname) << ": " << key << " ";
                    out.quoted(value) << " is also given to ";
                    out.who(resolved->firstEntity, resolved->firstClassname)
                        << " (line " << resolved->firstLine << ")";
                    if (resolved->kind == ProblemKind::DuplicateTargetname) {
                        out << ", and must be unique";
                    }
                });
                return;
        }
    }
    switch (finding.kind) {
        case ProblemKind::Syntax:
            report(finding.kind, line, -1, [&](TextBuilder& out) {
                // One problem a line: the message's own line break becomes a space.
                std::string text(value);
                std::replace(text.begin(), text.end(), '\n', ' ');
                out << text;
            });
            return;
        case ProblemKind::ZeroByte:
            report(finding.kind, line, -1, [&](TextBuilder& out) { out << kZeroByteInLine; });
            return;
        case ProblemKind::TextAfterEnd:
            report(finding.kind, line, -1,
                   [&](TextBuilder& out) { out << "text after the last entity"; });
            return;
        case ProblemKind::UnclosedEntity:
            report(finding.kind, line, entity,
                   [&](TextBuilder& out) { out.who(entity, {}) << " is never closed"; });
            return;
        case ProblemKind::MissingClassname:
            report(finding.kind, line, entity,
                   [&](TextBuilder& out) { out.who(entity, {}) << " has no classname"; });
            return;
        case ProblemKind::UnknownClass:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                out.who(entity, {}) << ": the definitions know no class ";
                out.quoted(classname).didYouMean(classSuggestion(classname));
            });
            return;
        case ProblemKind::DuplicateKey:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                out.who(entity, classname) << " gives key ";
                out.quoted(key) << " a second time (first on line "
                                << finding.firstLine + lineOffset << ")";
            });
            return;
        case ProblemKind::UnknownKey:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                out.who(entity, classname) << ": class ";
                out.quoted(classname) << " has no key ";
                out.quoted(key).didYouMean(nearestName(key, finding.klass->keyNames()));
            });
            return;
        case ProblemKind::BadVector:
            report(finding.kind, line, entity,
                   [&](TextBuilder& out) { subject(out) << " should be three numbers"; });
            return;
        case ProblemKind::OutsideMap:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                const MapLimits& limits = m_definitions->limits();
                subject(out) << " lies outside the map, whose coordinates run from "
                             << numberText(*limits.minCoordinate) << " to "
                             << numberText(*limits.maxCoordinate);
            });
            return;
        case ProblemKind::BadNumber:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                subject(out) << " should be "
                             << (finding.wholeNumber ? "a whole number" : "a number");
            });
            return;
        case ProblemKind::UnknownSpawnflag:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                const std::uint32_t unknown = finding.unknownBits;
                subject(out) << " sets " << ((unknown & (unknown - 1)) == 0 ? "bit " : "bits ");
                bool first = true;
                for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
                    if ((unknown & bit) != 0) {
                        out << (first ? "" : ", ") << static_cast<std::int64_t>(bit);
                        first = false;
                    }
                }
                out << ", which class ";
                out.quoted(finding.klass->name) << " does not define";
            });
            return;
        case ProblemKind::BadChoice:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                subject(out) << " is not one of its values (";
                bool first = true;
                for (const KeyChoice& choice : finding.definition->choices) {
                    out << (first ? "" : ", ") << choice.value;
                    first = false;
                }
                out << ")";
            });
            return;
        case ProblemKind::TooManyPairs:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                out.who(entity, classname) << " has " << finding.count << " pairs; the "
                                           << m_limits.name << " limits allow " << m_limits.pairs;
            });
            return;
        case ProblemKind::LongKey:
        case ProblemKind::LongValue:
            report(finding.kind, line, entity, [&](TextBuilder& out) {
                const bool isKey = finding.kind == ProblemKind::LongKey;
                out.who(entity, classname) << ": the " << (isKey ? "key " : "value of key ");
                // A long key is shown by its start.
                const bool cut = isKey && key.size() > 32;
                out.quoted(cut ? std::string(key.substr(0, 32)) + "..." : std::string(key))
                    << " is " << finding.count << " bytes long; the " << m_limits.name
                    << " limits allow " << (isKey ? m_limits.keyLength : m_limits.valueLength);
            });
            return;
        default:
            return;
    }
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
    Renderer renderer(m_definitions, m_policy, m_limits, atEnd);
    for (const Reference& reference : m_references) {
        const std::size_t number = m_targetnameNumbers.find(reference.name);
        if (number != NameTable::kNone) {
            m_targetnames[number].targeted = true;
            continue;
        }
        if (!reference.strict) {
            continue;  // it may name a class
        }
        renderer.report(
            ProblemKind::UnknownTarget, reference.line, reference.entity, [&](TextBuilder& out) {
                out.who(reference.entity, reference.classname) << ": " << reference.key << " ";
                out.quoted(reference.name) << " names no entity's targetname";
            });
    }
    for (std::size_t number = 0; number < m_targetnames.size(); ++number) {
        const Name& holder = m_targetnames[number];
        if (!holder.targeted) {
            renderer.report(ProblemKind::UntargetedName, holder.line, holder.entity,
                            [&](TextBuilder& out) {
                                out.who(holder.entity, holder.classname)
                                    << ": no link key names " << holder.key << " ";
                                out.quoted(m_targetnameNumbers.name(number));
                            });
        }
    }
    if (m_worldspawnEntity < 0 && entityCount > 0) {
        renderer.report(ProblemKind::MissingWorldspawn, 1, -1,
                        [&](TextBuilder& out) { out << "the map has no worldspawn entity"; });
    }
    if (m_limits.entities > 0 && entityCount > m_limits.entities) {
        renderer.report(ProblemKind::TooManyEntities, tooManyLine, -1, [&](TextBuilder& out) {
            out << "the map has " << entityCount << " entities; ";
            if (m_limits.name == limitProfiles().front().name) {
                out << "a multiplayer map should keep below " << m_limits.entities;
            } else {
                out << "the " << m_limits.name << " limits allow " << m_limits.entities;
            }
        });
    }
    // The text as the export writes it ends with a zero byte.
    if (m_limits.textBytes > 0 && textBytes + 1 > m_limits.textBytes) {
        renderer.report(ProblemKind::TextTooLarge, 1, -1, [&](TextBuilder& out) {
            out << "the entity text takes " << textBytes + 1 << " bytes; the " << m_limits.name
                << " limits allow " << m_limits.textBytes;
        });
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

MapCheck::MapCheck(const EntityDefinitions* definitions, const ProblemPolicy& policy,
                   const CheckSettings& settings)
    : m_state(std::make_unique<State>()) {
    m_state->definitions = definitions;
    m_state->policy = policy;
    m_state->settings = settings;
}

MapCheck::~MapCheck() = default;

void MapCheck::entityOpened(std::int64_t line) {
    State& s = *m_state;
    s.inside = true;
    s.openLine = line;
    ++s.entityNumber;
    s.classnameKnown = false;
    s.emptyClassname = false;
    s.classname.clear();
    s.keptClassname.reset();
    s.klass = nullptr;
    s.waitingCount = 0;
    s.waitingBytes.clear();
    s.keyCount = 0;
    s.keyBytes.clear();
    if (++s.keyRound == 0) {
        std::fill(s.keySlotRounds.begin(), s.keySlotRounds.end(), 0);
        s.keyRound = 1;
    }
    s.textBytes += 4;  // its "{" and "}" lines
}

void MapCheck::pair(std::int64_t line, std::string_view key, std::string_view value) {
    m_state->take({key, value, line, roleOf(key)});
}

void MapCheck::entityClosed(std::int64_t /*line*/) {
    State& s = *m_state;
    s.inside = false;
    ++s.closedCount;
    if (s.closedOpenLines.size() <= static_cast<std::size_t>(s.settings.limits.entities)) {
        s.closedOpenLines.push_back(s.openLine);
    }
    s.endEntity(false);
}

void MapCheck::grammarFault(std::int64_t line, std::string_view message) {
    State& s = *m_state;
    if (s.inside) {
        // What was read of the entity before the fault is checked as far as it goes.
        s.inside = false;
        s.endEntity(true);
    }
    if (s.policy.apply(ProblemKind::Syntax)) {
        Finding finding;
        finding.kind = ProblemKind::Syntax;
        finding.line = line;
        finding.value = s.keep(message);
        s.findings.push_back(finding);
    }
}

void MapCheck::zeroByte(std::int64_t line) {
    m_state->note(ProblemKind::ZeroByte, line, -1);
}

void MapCheck::textAfterEnd(std::int64_t line) {
    m_state->note(ProblemKind::TextAfterEnd, line, -1);
}

void MapCheck::endText() {
    State& s = *m_state;
    if (s.inside) {
        s.inside = false;
        s.note(ProblemKind::UnclosedEntity, s.openLine, s.entityNumber);
        // Its names and links still count, so that they do not make problems elsewhere.
        s.endEntity(false);
    }
}

MapCheckResult MapCheck::finish(std::int64_t lineCount) {
    return joinParts({this}, {lineCount});
}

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

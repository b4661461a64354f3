/*
 * Turns the grammar's events into findings and references, entity by entity. Opening an entity
 * resets what is held of the last one; pairs read before the classname wait in a buffer, and once
 * the class is known they are checked first, later pairs going straight to checkPair. A close, a
 * fault or the end of the text runs endEntity, which also settles an entity that never got a
 * classname. What depends on other entities is only recorded, as a pending finding or a reference,
 * and judged in joinParts, which finish calls.
 */
#include "entities/map_check.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

#include "entities/ascii_case.h"
#include "entities/map_check_state.h"
#include "entities/value_syntax.h"

// The reading: each pair checked as it comes, with what the entity holds so far. What needs the
// whole text is found by the join (map_check_join.cpp); the texts are made by check_text.cpp.

namespace vantor::entities {

// Once an empty classname has been seen, a later classname waits like any other pair, so the
// entity stays without a class until endEntity.
void MapCheck::State::take(const Pair& pair) {
    if (classnameKnown) {
        checkPair(pair);
        return;
    }
    if (pair.role == KeyRole::Classname && !emptyClassname) {
        if (!pair.value.empty()) {
            // The waiting pairs are checked inside this call, before the classname pair itself, so
            // that keys are recorded in file order and a duplicate names the right first line.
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
    // Offsets are stored, not views, because the appends may move the buffer. The slots of earlier
    // entities are reused; only the first waitingCount count.
    waiting[waitingCount++] = {waitingBytes.size(), pair.key.size(), pair.value.size(), pair.line};
    waitingBytes.append(pair.key).append(pair.value);
}

// With broken set, an empty name is not reported, as the fault may have cut the classname off. An
// unknown or empty name leaves klass null, which turns off the checks of keys and flag bits for
// this entity.
void MapCheck::State::classnameFound(std::string_view name, std::int64_t line, bool broken) {
    classnameKnown = true;
    classname.assign(name);
    if (name.empty()) {
        if (!broken) {
            note(ProblemKind::MissingClassname, openLine, entityNumber);
        }
    } else if (name == "worldspawn") {
        // Left pending because an earlier part of the text may already hold a worldspawn, which
        // only the join can tell.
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
        // The view holds through checkPair because nothing there adds to waitingBytes.
        const std::string_view bytes(waitingBytes.data() + at.at, at.keyLength + at.valueLength);
        const std::string_view key = bytes.substr(0, at.keyLength);
        checkPair({key, bytes.substr(at.keyLength), at.line, roleOf(key)});
    }
    waitingCount = 0;
}

namespace {

// Hashes the lowered bytes, so that keys differing only in ASCII case start at the same slot. The
// last step folds high bits into the low ones, which are all the mask keeps.
std::uint64_t keyHash(std::string_view key) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : key) {
        h = (h ^ static_cast<unsigned char>(asciiLower(c))) * 1099511628211ull;
    }
    return h ^ (h >> 31);
}

}  // namespace

void MapCheck::State::placeKeys() {
    // Room for four times the keys, rounded up to a power of two so that a mask can stand in for a
    // remainder. Eight keys ask for 36 and get 64 slots; the thirty-third key asks for 132 and
    // gets 256.
    const std::size_t wanted = std::max<std::size_t>(16, 4 * (keyCount + 1));
    if (keySlots.size() < wanted) {
        std::size_t slots = 16;
        while (slots < wanted) {
            slots *= 2;
        }
        keySlots.assign(slots, 0);
        keySlotRounds.assign(slots, 0);
        keyRound = 0;
    }
    // A new round empties the table without touching it.
    if (++keyRound == 0) {
        // Once the counter wraps to 0, marks of old rounds could match new ones, so they are wiped
        // and counting restarts at 1, leaving 0 for slots never used.
        std::fill(keySlotRounds.begin(), keySlotRounds.end(), 0);
        keyRound = 1;
    }
    const std::size_t mask = keySlots.size() - 1;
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

// Returns the first pair with this key, or records the key and returns null. Repeats are not
// recorded, so keyCount counts distinct keys, and a third "angle" is still reported against the
// first.
const MapCheck::State::Stored* MapCheck::State::givenBefore(std::string_view key,
                                                            std::int64_t line) {
    const auto sameKey = [&](const Stored& earlier) {
        return equalsIgnoringAsciiCase(
            std::string_view(keyBytes.data() + earlier.at, earlier.keyLength), key);
    };
    // Most entities have a few keys, which are quicker to look through than to hash; from
    // kKeysLookedThrough on, the table takes over, so that many keys cost no square.
    constexpr std::size_t kKeysLookedThrough = 8;
    std::size_t at = 0;
    if (keyCount < kKeysLookedThrough) {
        for (std::size_t k = 0; k < keyCount; ++k) {
            if (sameKey(keys[k])) {
                return &keys[k];
            }
        }
    } else {
        // The first eight keys were never put in the table, so it is built when a lookup finds
        // eight. Later it is rebuilt before it could get more than half full, which guarantees
        // that the search below meets an empty slot.
        if (keyCount == kKeysLookedThrough || 2 * (keyCount + 1) > keySlots.size()) {
            placeKeys();
        }
        const std::size_t mask = keySlots.size() - 1;
        for (at = keyHash(key) & mask; keySlotRounds[at] == keyRound; at = (at + 1) & mask) {
            if (sameKey(keys[keySlots[at] - 1])) {
                return &keys[keySlots[at] - 1];
            }
        }
    }
    if (keyCount == keys.size()) {
        keys.emplace_back();
    }
    keys[keyCount++] = {keyBytes.size(), key.size(), 0, line};
    keyBytes.append(key);
    // True only if the table was searched, and then at is the empty slot where that search
    // stopped. Slots hold the index plus one.
    if (keyCount > kKeysLookedThrough) {
        keySlotRounds[at] = keyRound;
        keySlots[at] = static_cast<std::uint32_t>(keyCount);
    }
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
    // A limit of 0 turns the check off, and a key of exactly the limit's length passes.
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
    // Done even without a class or definition, since the role alone can give a rule.
    checkValue(pair, definition);

    if (pair.value.empty()) {
        return;
    }
    const KeyLink link = linkOf(pair.role, definition);
    if (link == KeyLink::Target || link == KeyLink::NameOrClass) {
        // Only a Target link is strict: when no entity has the name, the join reports it, while a
        // NameOrClass value may mean a class.
        references.push_back({keep(pair.value), keep(pair.key), link == KeyLink::Target,
                              classnameSpan(), pair.line, entityNumber});
    } else if (link == KeyLink::Name) {
        // The join decides whether the name was taken before; unique then chooses between
        // DuplicateTargetname and SharedTargetname.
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

void MapCheck::State::checkValue(const Pair& pair, const KeyDefinition* definition) {
    const std::string_view value = pair.value;
    switch (valueRuleOf(pair.role, definition)) {
        case ValueRule::None:
            return;
        case ValueRule::Vector: {
            // Only an origin is held to the map's bounds, and only when both are defined;
            // otherwise three numbers are enough.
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
            // The bounds themselves are inside: with a maximum of 4096, "0 0 4096" passes and "0 0
            // 4097" does not.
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
            // std::from_chars takes a leading minus but no plus, so the plus is stepped over.
            const char* first = value.data() + (value.front() == '+' ? 1 : 0);
            const auto [end, error] = std::from_chars(first, value.data() + value.size(), flags);
            // Engines read the value as a 32-bit number; its bits are the flags.
            const auto bits = static_cast<std::uint32_t>(error == std::errc() ? flags : -1);
            // With knownFlags 7, a value of 9 leaves 8 as unknown. A number too large for 64 bits
            // was replaced by -1, so it counts as having all 32 bits set.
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
            const bool whole = valueRuleOf(pair.role, definition) == ValueRule::WholeNumber;
            if (whole ? !isInteger(value) : !isNumber(value)) {
                Finding finding = pairFinding(ProblemKind::BadNumber, pair);
                finding.wholeNumber = whole;
                note(finding);
            }
            return;
        }
        // This rule is given only with a definition that has choices, so definition is not null
        // here.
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
    // Must come before the count below: without a classname, the pairs are still waiting and
    // keyCount is 0 until this call checks them.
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

MapCheck::MapCheck(const EntityDefinitions* definitions, const ProblemPolicy& policy,
                   const CheckSettings& settings)
    : m_state(std::make_unique<State>()) {
    m_state->definitions = definitions;
    m_state->policy = policy;
    m_state->settings = settings;
}

MapCheck::~MapCheck() = default;

// Only counts and bytes are reset; the vectors keep their elements for reuse. The key table needs
// no reset, as placeKeys starts a new round when an entity reaches it.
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
    s.textBytes += 4;  // its "{" and "}" lines
}

void MapCheck::pair(std::int64_t line, std::string_view key, std::string_view value) {
    m_state->take({key, value, line, roleOf(key)});
}

void MapCheck::entityClosed(std::int64_t /*line*/) {
    State& s = *m_state;
    s.inside = false;
    ++s.closedCount;
    // Keeps the lines of the first limit + 1 closed entities, 3 for a limit of 2. The join needs
    // the one that goes over, and a part cannot know how many closed before it.
    if (s.closedOpenLines.size() <= static_cast<std::size_t>(s.settings.limits.entities)) {
        s.closedOpenLines.push_back(s.openLine);
    }
    s.endEntity(false);
}

// An entity cut off by a fault is not added to closedCount, and with inside cleared endText does
// not report it as unclosed too.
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

// Called by joinParts on each part before its findings are read; a second call finds inside
// cleared and does nothing.
void MapCheck::endText() {
    State& s = *m_state;
    if (s.inside) {
        s.inside = false;
        s.note(ProblemKind::UnclosedEntity, s.openLine, s.entityNumber);
        // Its names and links still count, so that they do not make problems elsewhere.
        s.endEntity(false);
    }
}

// Treats the whole text as its own single part, so that both ways of reading are judged by the
// same code.
MapCheckResult MapCheck::finish(std::int64_t lineCount) {
    return joinParts({this}, {lineCount});
}

}  // namespace vantor::entities

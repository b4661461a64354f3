#pragma once

// What one check (of a whole text, or of a part of one) has found, shared by the reading that
// finds it, the join across parts and the making of the texts. Only the check's own files
// include it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entities/check_limits.h"
#include "entities/entity_definitions.h"
#include "entities/key_roles.h"
#include "entities/map_check.h"
#include "entities/map_problems.h"

namespace vantor::entities {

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
    // The keys of an entity of many by their hash ignoring case, so that a key given again is
    // found at once however many the entity has: each slot holds a key's index + 1 when its
    // round is the current one.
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
        if (policy.apply(kind)) {
            Finding finding = pairFinding(kind, pair);
            finding.definition = definition;
            findings.push_back(finding);
        }
    }
    // The earlier pair of the entity with key, ignoring case, or null; key is added after.
    const Stored* givenBefore(std::string_view key, std::int64_t line);
    // Starts a table round that holds the entity's keys so far, with room for more.
    void placeKeys();

    void take(const Pair& pair);
    // The classname is known (at line), or the entity ended without one (classname "").
    void classnameFound(std::string_view name, std::int64_t line, bool broken);
    void checkPair(const Pair& pair);
    void checkValue(const Pair& pair, const KeyDefinition* definition);
    // The entity ends; broken: a grammar fault ended it, so a classname may stand in what was
    // not read.
    void endEntity(bool broken);
};

// What a noted worldspawn or targetname turned out to be at the join, when it is a problem: the
// first of the map it repeats.
struct ResolvedFinding {
    std::size_t finding;  // its index in the part's findings
    ProblemKind kind;
    std::int64_t firstEntity;
    std::int64_t firstLine;
    std::string_view firstClassname;
};

}  // namespace vantor::entities

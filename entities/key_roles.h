#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "entities/ascii_case.h"
#include "entities/entity_definitions.h"

namespace vantor::entities {

// What the check does with a key whatever the definitions say. Keys compare ignoring ASCII
// case, as the engines read them.
enum class KeyRole { Other, Classname, Origin, Vector, Angle, Spawnflags, Target, Targetname };

// Found by length first, and inline: this runs for every pair.
inline KeyRole roleOf(std::string_view key) {
    if (key.size() < 4 || key.size() > 10) {
        return KeyRole::Other;
    }
    // Lowered once, so that each name is one plain comparison.
    char lowered[10];
    for (std::size_t i = 0; i < key.size(); ++i) {
        lowered[i] = asciiLower(key[i]);
    }
    const std::string_view lower(lowered, key.size());
    const auto is = [&](std::string_view name) { return lower == name; };
    switch (key.size()) {
        case 4:
            return is("mins") || is("maxs") ? KeyRole::Vector : KeyRole::Other;
        case 5:
            return is("color") ? KeyRole::Vector : is("angle") ? KeyRole::Angle : KeyRole::Other;
        case 6:
            return is("origin")                   ? KeyRole::Origin
                   : is("angles") || is("_color") ? KeyRole::Vector
                   : is("target")                 ? KeyRole::Target
                                                  : KeyRole::Other;
        case 7:
            return is("target2") || is("target3") || is("target4") ? KeyRole::Target
                                                                   : KeyRole::Other;
        case 9:
            return is("classname") ? KeyRole::Classname : KeyRole::Other;
        case 10:
            return is("spawnflags")   ? KeyRole::Spawnflags
                   : is("targetname") ? KeyRole::Targetname
                   : is("killtarget") ? KeyRole::Target
                                      : KeyRole::Other;
        default:
            return KeyRole::Other;
    }
}

// Whether the key points to another entity's targetname in every map of the family, whatever
// the definitions say: target, killtarget and the numbered target2 to target4.
bool isLinkKey(std::string_view key);

// How a pair links entities: the definitions' word for the key when they have one, else the
// key's own role.
KeyLink linkOf(KeyRole role, const KeyDefinition* definition);

// The rule a key's value is checked by. Where the definitions give a key a type, their type
// wins over what the key's name would say: a "color" of choices is one of its values, not three
// numbers.
enum class ValueRule { None, Vector, Color, Number, WholeNumber, Spawnflags, Choices };

ValueRule valueRuleOf(KeyRole role, const KeyDefinition* definition);

// The engines whose maps the check knows, for the keys every entity of theirs may carry.
enum class EngineFamily : std::uint8_t {
    Any,      // an entity text of no known map: the keys of every family
    Vantor,   // versions 58 and 59
    Moraine,  // versions 46 and 47
    Other,
};
EngineFamily familyOfVersion(std::int32_t version);

// Keys every class has whether its definition lists them or not: those the engines read on
// every entity (links, filters by game type and skill), those the map compilers write (origin,
// a brush entity's model) and the compilers' own, which begin with "_".
bool isUniversalKey(std::string_view key, KeyRole role, ClassKind kind, EngineFamily family);
// The family's own list beside the keys every family has, for the help text.
std::span<const std::string_view> familyKeys(EngineFamily family);
std::span<const std::string_view> everyFamilyKeys();

}  // namespace vantor::entities

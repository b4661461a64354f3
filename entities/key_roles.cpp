/*
 * Answers three questions the map check asks about a pair from the key's name, its role and its
 * definition: how it links entities, which rule its value is checked by, and whether a class may
 * carry the key unlisted. The role comes ready-made from roleOf, and a null definition leaves the
 * role alone to decide. Nothing here keeps state; the spans handed out view constant tables, so
 * they stay valid.
 */
#include "entities/key_roles.h"

#include <algorithm>
#include <array>

#include "entities/ascii_case.h"

namespace vantor::entities {

namespace {

// The same five names for which roleOf gives KeyRole::Target; a name added in one place only would
// make isLinkKey and linkOf disagree.
constexpr std::array<std::string_view, 5> kLinkKeys = {"target", "killtarget", "target2", "target3",
                                                       "target4"};

// Read on every entity by every engine of the family.
constexpr std::array<std::string_view, 8> kEveryFamily = {
    "classname", "origin", "angle", "angles", "spawnflags", "target", "targetname", "killtarget"};
// The game-type filters the newer engines read before an entity spawns.
constexpr std::array<std::string_view, 4> kFilterKeys = {"notsingle", "notteam", "notfree",
                                                         "gametype"};

bool listed(std::span<const std::string_view> list, std::string_view key) {
    return std::any_of(list.begin(), list.end(),
                       [&](std::string_view each) { return equalsIgnoringAsciiCase(each, key); });
}

bool isVectorType(std::string_view type) {
    return type == "vector" || type == "origin" || type == "angle" || type == "vecline";
}
bool isColorType(std::string_view type) {
    return type == "color255" || type == "color1" || type == "color";
}

}  // namespace

bool isLinkKey(std::string_view key) {
    return listed(kLinkKeys, key);
}

KeyLink linkOf(KeyRole role, const KeyDefinition* definition) {
    // A definition whose link is None does not switch a link off: "target" still links by its
    // role.
    if (definition != nullptr && definition->link != KeyLink::None) {
        return definition->link;
    }
    return role == KeyRole::Target       ? KeyLink::Target
           : role == KeyRole::Targetname ? KeyLink::Name
                                         : KeyLink::None;
}

EngineFamily familyOfVersion(std::int32_t version) {
    switch (version) {
        case 58:
        case 59:
            return EngineFamily::Vantor;
        case 46:
        case 47:
            return EngineFamily::Moraine;
        default:
            return EngineFamily::Other;
    }
}

std::span<const std::string_view> familyKeys(EngineFamily family) {
    switch (family) {
        case EngineFamily::Any:
        case EngineFamily::Vantor:
        case EngineFamily::Moraine:
            return kFilterKeys;
        case EngineFamily::Other:
            break;
    }
    return {};
}

std::span<const std::string_view> everyFamilyKeys() {
    return kEveryFamily;
}

bool isUniversalKey(std::string_view key, KeyRole role, ClassKind kind, EngineFamily family) {
    if (role == KeyRole::Classname || key.starts_with('_')) {
        return true;
    }
    // A "model" key that the definition leaves out passes on a Solid class only.
    return (kind == ClassKind::Solid && equalsIgnoringAsciiCase(key, "model")) ||
           listed(kEveryFamily, key) || listed(familyKeys(family), key);
}

// The role decides only where the type is empty or fits it; otherwise the type alone does. So an
// "origin" typed "integer" leaves the first switch and ends as WholeNumber.
ValueRule valueRuleOf(KeyRole role, const KeyDefinition* definition) {
    const std::string_view type = definition != nullptr ? definition->type : std::string_view();
    switch (role) {
        case KeyRole::Origin:
        case KeyRole::Vector:
            if (type.empty() || isVectorType(type)) {
                return ValueRule::Vector;
            }
            break;
        case KeyRole::Spawnflags:
            // A type that is not empty implies a definition, so isFlags() is never called on null.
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
    // An empty list of choices gives no rule, since otherwise every value would be reported.
    if (definition != nullptr && definition->isChoices() && !definition->choices.empty()) {
        return ValueRule::Choices;
    }
    return ValueRule::None;
}

}  // namespace vantor::entities

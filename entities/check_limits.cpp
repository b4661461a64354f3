/*
 * Holds the limit profiles in one constant table and hands out a span or a pointer into it, both
 * valid for the program's whole run.
 */
#include "entities/check_limits.h"

#include <array>

namespace vantor::entities {

namespace {

// The first row must stay first: CheckSettings copies it as its default, and
// CheckText::tooManyEntities words its message by it.
constexpr std::array<CheckLimits, 3> kProfiles = {{
    {"multiplayer", 1000, 0, 0, 0, 0, "more than 1000 entities, too many for a multiplayer map"},
    {"moraine", 1022, 262143, 64, 31, 1023,
     "the version 46 and 47 engines: 1022 entities, 262143 bytes of text, 64 pairs an "
     "entity, keys of 31 bytes, values of 1023"},
    {"none", 0, 0, 0, 0, 0, "no limit"},
}};

}  // namespace

std::span<const CheckLimits> limitProfiles() {
    return kProfiles;
}

const CheckLimits* limitsNamed(std::string_view name) {
    for (const CheckLimits& profile : kProfiles) {
        if (profile.name == name) {
            return &profile;
        }
    }
    // Names match byte for byte, so "None" gives null.
    return nullptr;
}

}  // namespace vantor::entities

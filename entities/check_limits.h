#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "entities/key_roles.h"

namespace vantor::entities {

// What an engine takes of a map's entities; 0 where a profile sets no limit.
struct CheckLimits {
    std::string_view name;
    std::int64_t entities = 0;
    std::int64_t textBytes =
        0;                   // the entity text as written with line feeds, its zero byte included
    std::int64_t pairs = 0;  // in one entity
    std::int64_t keyLength = 0;  // bytes
    std::int64_t valueLength = 0;
    std::string_view summary;  // for the help text
};

// The profiles by name; the first is the default.
std::span<const CheckLimits> limitProfiles();
const CheckLimits* limitsNamed(std::string_view name);

// What a check takes beside the definitions and the policy.
struct CheckSettings {
    CheckLimits limits = limitProfiles().front();
    EngineFamily family = EngineFamily::Any;
};

}  // namespace vantor::entities

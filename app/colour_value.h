#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "entities/entity_definitions.h"

namespace vantor::app {

// How a colour key writes its three numbers: 0 to 1 (lights' _color, color1) or 0 to 255
// (color255).
enum class ColourScale { Unit, Byte };

// Whether the value of key is a colour: the definitions' colour types, and _color and color
// where the definitions give the key no other type.
bool isColourKey(std::string_view key, const entities::KeyDefinition* definition);
// The definitions' scale; without one the value's own numbers say (any above 1: 0 to 255).
ColourScale scaleOf(const entities::KeyDefinition* definition, std::string_view value);

// The colour (0xRRGGBB) of a value's first three numbers; none when it does not begin with
// three numbers.
std::optional<std::uint32_t> colourOfValue(std::string_view value, ColourScale scale);
// The value for a colour on the scale. What stood after the three numbers of before (a
// brightness) is kept.
std::string valueOfColour(std::uint32_t rgb, ColourScale scale, std::string_view before);

}  // namespace vantor::app

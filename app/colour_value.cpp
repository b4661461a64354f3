/*
 * Converts between the text of a colour value and a packed 0xRRGGBB number. The reading functions
 * share threeNumbers, which also reports where the numbers end, so that valueOfColour can carry
 * over what follows them. A caller settles the scale with scaleOf first and passes the same scale
 * to both conversions; otherwise the colour changes on its way through.
 */
#include "app/colour_value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "entities/ascii_case.h"
#include "entities/key_roles.h"

namespace vantor::app {

namespace {

// The match is exact, case included. Of the three, "color" fixes no scale, so scaleOf goes by the
// numbers.
bool isColourType(std::string_view type) {
    return type == "color255" || type == "color1" || type == "color";
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The first three numbers of a value and where they end; none when it has fewer.
std::optional<std::array<double, 3>> threeNumbers(std::string_view value, std::size_t& end) {
    std::array<double, 3> numbers{};
    std::size_t at = 0;
    for (double& number : numbers) {
        // from_chars skips no blanks itself. For "1 0.5 0 300" the end is 7, which leaves " 300".
        while (at < value.size() && isBlank(value[at])) {
            ++at;
        }
        const char* first = value.data() + at;
        const auto [last, error] = std::from_chars(first, value.data() + value.size(), number);
        // A value that runs out of numbers fails here too. The second test refuses "inf" and
        // "nan", which from_chars accepts.
        if (error != std::errc() || !std::isfinite(number)) {
            return std::nullopt;
        }
        at += static_cast<std::size_t>(last - first);
    }
    end = at;
    return numbers;
}

// A number of the unit scale as short as it reads back: "1", "0.5", "0.251".
std::string unitText(int component) {
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", component / 255.0);
    std::string_view shown(text);
    // 255 gives "1.000" and then "1"; 128 gives "0.502". The loop stops at the point, so 0 ends as
    // "0" and not as an empty text.
    while (shown.back() == '0') {
        shown.remove_suffix(1);
    }
    if (shown.back() == '.') {
        shown.remove_suffix(1);
    }
    return std::string(shown);
}

}  // namespace

bool isColourKey(std::string_view key, const entities::KeyDefinition* definition) {
    // A type in the definition outweighs the name: "_color" defined as a string is no colour.
    if (definition != nullptr && !definition->type.empty()) {
        return isColourType(definition->type);
    }
    return entities::equalsIgnoringAsciiCase(key, "_color") ||
           entities::equalsIgnoringAsciiCase(key, "color");
}

ColourScale scaleOf(const entities::KeyDefinition* definition, std::string_view value) {
    const std::string_view type = definition != nullptr ? definition->type : std::string_view();
    if (type == "color255") {
        return ColourScale::Byte;
    }
    if (type == "color1") {
        return ColourScale::Unit;
    }
    std::size_t end = 0;
    // "255 128 0" is taken as bytes, "1 1 1" as units, and so is a value without three numbers.
    const auto numbers = threeNumbers(value, end);
    const bool bytes =
        numbers && std::any_of(numbers->begin(), numbers->end(), [](double n) { return n > 1; });
    return bytes ? ColourScale::Byte : ColourScale::Unit;
}

std::optional<std::uint32_t> colourOfValue(std::string_view value, ColourScale scale) {
    std::size_t end = 0;
    const auto numbers = threeNumbers(value, end);
    if (!numbers) {
        return std::nullopt;
    }
    std::uint32_t rgb = 0;
    for (const double number : *numbers) {
        // Clamping comes before rounding, so negative and huge numbers fit a byte. On the unit
        // scale 0.5 becomes 127.5 and rounds to 128.
        const double byte = scale == ColourScale::Unit ? number * 255 : number;
        rgb = (rgb << 8) | static_cast<std::uint32_t>(std::lround(std::clamp(byte, 0.0, 255.0)));
    }
    return rgb;
}

std::string valueOfColour(std::uint32_t rgb, ColourScale scale, std::string_view before) {
    std::string value;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const int component = static_cast<int>((rgb >> shift) & 0xff);
        if (!value.empty()) {
            value += ' ';
        }
        value += scale == ColourScale::Unit ? unitText(component) : std::to_string(component);
    }
    std::size_t end = 0;
    // The rest keeps its leading blank: 0xFF8000 on the byte scale with "1 1 1 300" before gives
    // "255 128 0 300".
    if (threeNumbers(before, end)) {
        value.append(before.substr(end));
    }
    return value;
}

}  // namespace vantor::app

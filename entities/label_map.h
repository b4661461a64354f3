#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantor::entities {

// Finds labels by view, so a known classname costs one hash and no string.
struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

template <typename Value>
using LabelMap = std::unordered_map<std::string, Value, ViewHash, std::equal_to<>>;

}  // namespace vantor::entities

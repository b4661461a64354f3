#pragma once

#include <string_view>

namespace vantor::entities {

// Keys compare without regard to ASCII case only; bytes from 0x80 up are not letters here, so a
// key in any 8-bit encoding compares as its bytes.
constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace vantor::entities

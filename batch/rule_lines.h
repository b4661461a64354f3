#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "batch/rule_file.h"

namespace vantor::batch {

// What the readers of both rule forms share: blanks, how a text is cut in lines, and how a
// warning quotes and is said once a line.

inline bool isRuleBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Up to its first 40 bytes, in quotes.
inline std::string quotedInWarning(std::string_view text) {
    constexpr std::size_t kShown = 40;
    return "\"" + std::string(text.substr(0, kShown)) + (text.size() > kShown ? "...\"" : "\"");
}

// Calls take(number, line) for each line of text from 1, without its LF or the CR before it.
template <typename Take>
void forEachRuleLine(std::string_view text, Take take) {
    int number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!take(++number, line)) {
            return;
        }
    }
}

// One warning a line: the first thing wrong with it says what happens to it.
inline void warnOnce(std::vector<RuleWarning>& warnings, std::size_t file, int line,
                     std::string message) {
    if (!warnings.empty() && warnings.back().place.file == file &&
        warnings.back().place.line == line) {
        return;
    }
    warnings.push_back({{file, line}, std::move(message)});
}

}  // namespace vantor::batch

#include "entities/value_syntax.h"

#include <charconv>

namespace vantor::entities {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

// A decimal number as the engines read one: a sign, digits with at most one point, at least one
// digit, and an exponent.
bool isNumber(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        ++at;
    }
    bool digits = false;
    bool point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) {
        return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
            ++at;
        }
        const std::size_t exponent = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        if (at == exponent) {
            return false;
        }
    }
    return at == text.size();
}

bool isInteger(std::string_view text) {
    std::size_t at = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    if (at == text.size()) {
        return false;
    }
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') {
            return false;
        }
    }
    return true;
}

// Counts the numbers of a value separated by blanks; -1 when one is no number. With out, also
// reads them (only what the map's limits need: reading a double costs more than checking it).
int countNumbers(std::string_view value, double* out, int room) {
    int count = 0;
    std::size_t at = 0;
    while (at < value.size()) {
        if (isBlank(value[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < value.size() && !isBlank(value[end])) {
            ++end;
        }
        const std::string_view word = value.substr(at, end - at);
        if (!isNumber(word)) {
            return -1;
        }
        if (out != nullptr && count < room) {
            const char* first = word.data() + (word.front() == '+' ? 1 : 0);
            std::from_chars(first, word.data() + word.size(), out[count]);
        }
        ++count;
        at = end;
    }
    return count;
}

std::string numberText(double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace vantor::entities

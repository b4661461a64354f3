#include "batch/rule_writing.h"

#include <algorithm>

namespace vantor::batch {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool readsAsExpression(std::string_view value) {
    return value.size() >= 2 && value.front() == '/' && value.back() == '/';
}

// The expression that matches exactly this value (ignoring case, as literals compare).
std::string expressionOf(std::string_view value, bool anchored) {
    constexpr std::string_view kSpecial = "\\.+*?()|[]{}^$";
    std::string out = anchored ? "/^" : "/";
    for (const char c : value) {
        if (kSpecial.find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    out += anchored ? "$/" : "/";
    return out;
}

std::optional<std::string> modifyLine(PairRole role, std::string_view key, std::string_view value,
                                      std::size_t indent) {
    if (key.empty() || key.find('"') != std::string_view::npos ||
        value.find('"') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string written(value);
    if (role == PairRole::Pattern && (value.empty() || readsAsExpression(value))) {
        // Expressions are searched for in the value, so this one is anchored at both ends.
        written = expressionOf(value, true);
    } else if (value.empty()) {
        return std::nullopt;
    }
    std::string line(indent, ' ');
    line += '"';
    line += key;
    line += "\" \"";
    line += written;
    line += '"';
    if (line.size() > kMaxRuleLine) {
        return std::nullopt;
    }
    return line;
}

std::optional<std::string> replaceLine(PairRole role, std::string_view key, std::string_view value,
                                       std::size_t indent) {
    // The reader takes a line's leading blanks and the CR of its line end away, splits it at
    // its first "=", and reads lines that begin as comments as comments.
    if (key.empty() || isBlank(key.front()) || key.find('=') != std::string_view::npos ||
        key.front() == ';' || key.front() == '#' || key.starts_with("//") ||
        value.ends_with('\r')) {
        return std::nullopt;
    }
    std::string written(value);
    if (role == PairRole::Pattern) {
        // An empty value in a mask means the key is absent.
        if (value.empty()) {
            return std::nullopt;
        }
        if (readsAsExpression(value)) {
            written = expressionOf(value, false);
        }
    }
    std::string line(indent, ' ');
    line += key;
    line += '=';
    line += written;
    // A key such as "modify://x" reads as the other form's section name and a comment, so a
    // file's own form would be told wrong.
    if (key.find(':') != std::string_view::npos && dialectEvidence(line).modify) {
        return std::nullopt;
    }
    return line;
}

}  // namespace

std::optional<std::string> pairLine(RuleDialect dialect, PairRole role, std::string_view key,
                                    std::string_view value, std::size_t indent) {
    return dialect == RuleDialect::Modify ? modifyLine(role, key, value, indent)
                                          : replaceLine(role, key, value, indent);
}

}  // namespace vantor::batch

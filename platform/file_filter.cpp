/*
 * Turns a '|'-separated filter string into the name filters of a Qt file dialog. The text is cut
 * into parts, the parts are paired into entries, and each entry's patterns are rewritten to match
 * either case and joined behind its description.
 */
#include "platform/file_filter.h"

#include "platform/byte_text.h"

namespace vantor::platform {
namespace {

// Empty parts between separators are kept, but not one after the last: "a||b" gives "a", "" and
// "b", while "a|" gives just "a". Empty text gives no parts.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        const auto end = text.find(separator, start);
        if (end == std::string::npos) {
            if (start < text.size()) {
                parts.push_back(text.substr(start));
            }
            break;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::vector<FileFilterEntry> parseFileFilter(const std::string& filter) {
    const std::vector<std::string> parts = split(filter, '|');
    std::vector<FileFilterEntry> entries;
    // Comparing i + 1 avoids an unsigned underflow when there are no parts, and drops a last
    // description that has no pattern part.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        // An empty pair ends the list; whatever follows it is ignored.
        if (parts[i].empty() && parts[i + 1].empty()) {
            break;
        }
        FileFilterEntry entry{parts[i], {}};
        for (const std::string& pattern : split(parts[i + 1], ';')) {
            if (!pattern.empty()) {
                entry.patterns.push_back(pattern);
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string caseInsensitivePattern(const std::string& pattern) {
    std::string result;
    bool inBrackets = false;
    for (const char c : pattern) {
        if (c == '[') {
            inBrackets = true;
        } else if (c == ']') {
            inBrackets = false;
        }
        // Letters already inside brackets are copied, since a nested set would change the pattern.
        // Bit 0x20 separates the cases: 'B' is 0x42, 'b' is 0x62.
        if (!inBrackets && isAsciiLetter(c)) {
            const char lower = static_cast<char>(c | 0x20);
            const char upper = static_cast<char>(lower & ~0x20);
            result += '[';
            result += lower;
            result += upper;
            result += ']';
        } else {
            result += c;
        }
    }
    return result;
}

QStringList qtNameFilters(const std::string& filter) {
    QStringList filters;
    for (const FileFilterEntry& entry : parseFileFilter(filter)) {
        QStringList patterns;
        for (const std::string& pattern : entry.patterns) {
            patterns << toDisplay(caseInsensitivePattern(pattern));
        }
        filters << toDisplay(entry.description) + QStringLiteral(" (") +
                       patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

// Cuts at the last dot, so "tar.gz" gives "gz" and a trailing dot gives an empty suffix.
std::string defaultSuffix(const std::string& defaultExtension) {
    const auto dot = defaultExtension.rfind('.');
    return dot == std::string::npos ? defaultExtension : defaultExtension.substr(dot + 1);
}

}  // namespace vantor::platform

/*
 * Judges member names purely as text: whether one could leave its folder, whether it is a map, and
 * which navigation file goes with a map. Extensions are compared without regard to case, the rest
 * of a name exactly.
 */
#include "archive/member_names.h"

#include <algorithm>
#include <cctype>

namespace vantor::archive {

namespace {

bool endsWithIgnoringCase(std::string_view text, std::string_view tail) {
    // The size test must come first: it keeps the iterator arithmetic from stepping before the
    // start of text.
    return text.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), text.end() - static_cast<long>(tail.size()),
                      [](char x, char y) {
                          return std::tolower(static_cast<unsigned char>(x)) ==
                                 std::tolower(static_cast<unsigned char>(y));
                      });
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

bool isUnsafeMemberName(std::string_view name) {
    if (name.empty() || isSeparator(name.front())) {
        return true;
    }
    // "C:x" is refused even without a separator, since the drive letter alone leads elsewhere.
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
        return true;
    }
    // Archivers on Windows write either separator, so both end a part.
    std::size_t start = 0;
    // Only a whole part counts: "maps/.." is refused, "a..b" is not. A name ending in a separator
    // gives a last empty part at start == size, which substr allows.
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) {
            ++end;
        }
        if (name.substr(start, end - start) == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool isMapMemberName(std::string_view name) {
    return name.size() > 4 && !isSeparator(name.back()) && endsWithIgnoringCase(name, ".bsp");
}

std::optional<std::string> navigationMemberFor(std::string_view mapName,
                                               const std::vector<std::string>& names) {
    if (!isMapMemberName(mapName)) {
        return std::nullopt;
    }
    const std::string_view stem = mapName.substr(0, mapName.size() - 4);
    for (const std::string& name : names) {
        // Equal length and an equal stem leave exactly four characters for the extension.
        // "maps/x.bsp" finds "maps/x.AAS" but not "maps/X.aas"; the first match wins.
        if (name.size() == mapName.size() &&
            std::string_view(name).substr(0, stem.size()) == stem &&
            endsWithIgnoringCase(name, ".aas")) {
            return name;
        }
    }
    return std::nullopt;
}

}  // namespace vantor::archive

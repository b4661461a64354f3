#pragma once

#include <string>
#include <string_view>

namespace vantor::entities {

// Appends one entity as this program writes a new or changed one: "{", a "key" "value" line per
// pair in order, "}", each line ended by lineEnd ("\r\n" or "\n"). The one writer of entity
// text: the editor's edits end lines as their file does, apply's outputs with CR LF. pairs holds
// anything with key and value texts.
template <typename Pairs>
void appendEntityText(std::string& out, const Pairs& pairs, std::string_view lineEnd) {
    out += '{';
    out += lineEnd;
    for (const auto& pair : pairs) {
        out += '"';
        out += pair.key;
        out += "\" \"";
        out += pair.value;
        out += '"';
        out += lineEnd;
    }
    out += '}';
    out += lineEnd;
}

}  // namespace vantor::entities

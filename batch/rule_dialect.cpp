/*
 * Looks through rule text for signs of which of the two rule forms it is written in.
 * dialectEvidence judges each line by how it starts and by the "=" in it, raises a flag for the
 * form it shows, and passes over lines that tell nothing. It stops once both flags are up.
 */
#include <algorithm>
#include <string_view>

#include "batch/rule_file.h"
#include "batch/rule_lines.h"

namespace vantor::batch {

namespace {

// The names filter:, add: and replace: occur in both forms, so they are in neither list.
constexpr std::string_view kModifyOnly[] = {"modify", "match", "delete", "insert", "remove"};
// replace: is a sub-block of modify: in the other form.
constexpr std::string_view kReplaceOnly[] = {"with"};

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

template <std::size_t N>
bool names(const std::string_view (&list)[N], std::string_view word) {
    return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

}  // namespace

DialectEvidence dialectEvidence(std::string_view text) {
    DialectEvidence evidence;
    forEachRuleLine(text, [&](int line, std::string_view rest) {
        while (!rest.empty() && (isRuleBlank(rest.front()) || rest.front() == '{')) {
            rest.remove_prefix(1);
        }
        if (rest.empty() || rest[0] == ';' || rest[0] == '#' || rest.starts_with("//") ||
            rest[0] == '}') {
            return true;
        }
        std::size_t letters = 0;
        while (letters < rest.size() && isLetter(rest[letters])) {
            ++letters;
        }
        bool modify = false;
        bool replace = false;
        bool label = letters > 0 && letters < rest.size() && rest[letters] == ':';
        if (label) {
            // A name is a line of its own, or before a brace, a pair or a comment; a key=value
            // line may begin with letters and a colon too.
            std::size_t after = letters + 1;
            // In "match: {" the brace confirms a name, while in "match:a=1" the "a" after the
            // colon makes the line a pair.
            while (after < rest.size() && isRuleBlank(rest[after])) {
                ++after;
            }
            label = after == rest.size() ||
                    std::string_view("{}\";#/").find(rest[after]) != std::string_view::npos;
        }
        if (label && (names(kModifyOnly, rest.substr(0, letters)) ||
                      names(kReplaceOnly, rest.substr(0, letters)))) {
            modify = names(kModifyOnly, rest.substr(0, letters));
            replace = !modify;
        } else if (rest[0] == '"') {
            // Tested before the "=", since a quoted value may hold one: "a" "b=c" is a line of the
            // quoted form.
            modify = true;
        } else if (rest.find('=') != std::string_view::npos) {
            replace = true;
        }
        if (!modify && !replace) {
            return true;
        }
        evidence.modify = evidence.modify || modify;
        evidence.replace = evidence.replace || replace;
        if (evidence.modify && evidence.replace) {
            // A line raises one flag at most, so this is the line that brought in the second form.
            evidence.firstConflict = line;
            return false;
        }
        return true;
    });
    return evidence;
}

}  // namespace vantor::batch

/*
 * Computes, from the raw bytes of an entity text, the results that fuzz targets compare with the
 * tool's own. Validation, census, purge and tree each start from readPieces(), which settles line
 * ends, long lines and zero bytes, and then judge the trimmed line. All but the purge use the same
 * key/value check, so a change there moves three results at once. Nothing is kept between calls.
 */
#include "fuzz/reference_entities.h"

#include <algorithm>
#include <map>

namespace vantor::fuzz::reference {

namespace {

// Changes ASCII letters only, so a byte such as E9 stays as it is in any locale.
std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The first key/value check the line fails, or the empty string.
std::string keyValueError(const std::string& line) {
    if (line.empty() || line.front() != '"') {
        return "Line should start with a \"";
    }
    // The empty line has returned above, so back() has a character to read. A line that is one
    // single quote passes here and fails the next check.
    if (line.back() != '"') {
        return "Line should end with a \"";
    }
    if (!contains(line, "\" \"")) {
        // fuzz_verify.cpp compares these messages exactly, so a wording can change only together
        // with the validator's.
        return "Line should be of the format:\n\"<string>\" \"<string\"";
    }
    const auto quotes = std::count(line.begin(), line.end(), '"');
    // Only the number of quotes counts here: "" "" passes with its empty key and value, while "a"
    // "b"c" has 5 and fails.
    if (quotes != 4) {
        return "Line should contain exactly 4 \"'s, it has " + std::to_string(quotes);
    }
    return {};
}

// Takes what follows the first separator, in lower case and without closing quotes: "classname"
// "Light" gives light. Without a separator the whole line serves as the name.
std::string classnameOf(const std::string& line) {
    std::string name = lower(line);
    const auto at = name.find("\" \"");
    if (at != std::string::npos) {
        name = name.substr(at + 3);
    }
    while (!name.empty() && name.back() == '"') {
        name.pop_back();
    }
    return name;
}

// Separators must be replaced before the quotes go, since they are found by their quotes: "Origin"
// "0 0 0" becomes origin = 0 0 0.
std::string itemText(const std::string& line) {
    std::string text = lower(line);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 3, "\" \"") == 0) {
            out += " = ";
            i += 3;
        } else {
            out += text[i++];
        }
    }
    out.erase(std::remove(out.begin(), out.end(), '"'), out.end());
    return out;
}

}  // namespace

std::vector<Piece> readPieces(const std::string& raw) {
    std::string converted;
    converted.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Only a CR right before a LF is dropped; a lone CR stays. This comes before the cutting,
        // so the 2047 limit does not count dropped characters.
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) {
            converted += raw[i];
        }
    }
    std::vector<Piece> out;
    std::size_t at = 0;
    while (at < converted.size()) {
        // A piece runs to its line feed, or 2047 characters, or the end.
        std::size_t end = at;
        // The line feed counts towards the limit. A line of 3006 characters and its LF gives
        // pieces of 2047 and 960, and each is then judged as a line of its own.
        while (end < converted.size() && end - at < 2047) {
            if (converted[end++] == '\n') {
                break;
            }
        }
        const std::string piece = converted.substr(at, end - at);
        at = end;
        // A zero byte hides the rest of its piece but does not end it: the next piece still starts
        // after the line feed.
        const auto nul = piece.find('\0');
        out.push_back({piece.substr(0, nul), nul != std::string::npos});
    }
    return out;
}

std::vector<std::string> pieces(const std::string& raw) {
    std::vector<std::string> out;
    for (auto& piece : readPieces(raw)) {
        out.push_back(std::move(piece.text));
    }
    return out;
}

// Leading blanks stay, so an indented brace is not taken for a brace line.
std::string trim(const std::string& piece) {
    std::size_t n = piece.size();
    while (n > 0 && std::string(" \t\r\n\v\f").find(piece[n - 1]) != std::string::npos) {
        --n;
    }
    return piece.substr(0, n);
}

Verify verify(const std::string& raw) {
    Verify result;
    bool inside = false;
    const auto all = readPieces(raw);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string line = trim(all[i].text);
        // Counted before any check, so the line that fails or ends the text is included: "{\n}\n"
        // and a zero byte make three lines.
        ++result.lines;
        // A last line that begins with a NUL, as an export ends, ends the text.
        if (i + 1 == all.size() && all[i].hadZero && all[i].text.empty()) {
            break;
        }
        std::string error;
        // Anywhere else a NUL would end a map's entities before the text does.
        if (all[i].hadZero && i + 1 < all.size()) {
            error = "Line should hold no zero byte: a map's entities would end there";
        } else if (!inside) {
            if (line == "{") {
                inside = true;
            } else {
                error = "Line should be a single {";
            }
        } else if (line == "}") {
            ++result.entities;
            inside = false;
        } else {
            // A second opening brace inside an entity ends up here and fails for not starting with
            // a quote.
            error = keyValueError(line);
        }
        if (!error.empty()) {
            result.hasError = true;
            result.line = line;
            result.message = error;
            break;
        }
    }
    return result;
}

Census census(const std::string& raw) {
    Census result;
    for (const auto& piece : pieces(raw)) {
        const std::string line = trim(piece);
        bool error = false;
        if (!line.empty() && line.front() == '{') {
            ++result.openingLines;
            // The line is counted as an opening even when more text follows the brace and makes it
            // an error.
            error = line.size() > 1;
        } else if (!line.empty() && line.front() == '}') {
            error = line.size() > 1;
        } else {
            error = !keyValueError(line).empty();
        }
        // Runs before the stop below, so a faulty line that holds the key is still counted. The
        // key must be in lower case here, unlike in tree(). Rows stay in order of first
        // appearance.
        if (contains(line, "\"classname\"")) {
            const std::string name = classnameOf(line);
            auto row = std::find_if(result.rows.begin(), result.rows.end(),
                                    [&](const auto& r) { return r.first == name; });
            if (row == result.rows.end()) {
                result.rows.emplace_back(name, 1);
            } else {
                ++row->second;
            }
        }
        if (error) {
            break;
        }
    }
    return result;
}

Purge purge(const std::string& raw, const std::string& classname) {
    Purge result;
    std::string block;
    // Set only by a classname line with another name, so an entity without a classname line counts
    // as purged.
    bool keep = false;
    const auto all = readPieces(raw);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].hadZero && i + 1 < all.size()) {
            // Gives up whatever was gathered so far and returns the text untouched with both
            // counters at zero.
            return {true, raw, 0, 0};
        }
        const std::string& piece = all[i].text;
        block += piece;
        const std::string line = trim(piece);
        if (!line.empty() && line.front() == '{') {
            continue;
        }
        if (!line.empty() && line.front() == '}') {
            if (keep && !block.empty()) {
                for (const char c : block) {
                    // readPieces() took the CR away, so each line feed of a kept entity is written
                    // as CR LF.
                    result.written += c == '\n' ? std::string("\r\n") : std::string(1, c);
                }
                ++result.kept;
            } else {
                ++result.purged;
            }
            keep = false;
            block.clear();
        } else if (contains(line, "\"classname\"") && classnameOf(line) != classname) {
            // The line's name is in lower case but classname is used as given, so "Light" matches
            // no line.
            keep = true;
        }
    }
    // With nothing purged the raw bytes are returned, line ends included. Otherwise only kept
    // blocks are written, and text after the last closing line is left out.
    if (result.purged == 0) {
        result.written = raw;
    }
    return result;
}

std::string tree(const std::string& raw) {
    struct Entity {
        std::vector<std::string> properties;
    };
    std::vector<std::pair<std::string, std::vector<Entity>>> classes;
    bool inside = false;
    std::vector<std::string> lines;
    auto isClassnameLine = [](const std::string& line) {
        return contains(lower(line), "\"classname\"");
    };
    for (const auto& piece : pieces(raw)) {
        const std::string line = trim(piece);
        if (!inside) {
            if (line != "{") {
                break;
            }
            inside = true;
            continue;
        }
        if (line == "}") {
            // An entity with no lines between its braces does not appear in the tree.
            if (!lines.empty()) {
                std::string label;
                Entity entity;
                for (const auto& l : lines) {
                    if (isClassnameLine(l)) {
                        // The first classname line gives the label; further ones are dropped and
                        // do not become properties.
                        if (label.empty()) {
                            label = itemText(l);
                        }
                    } else {
                        entity.properties.push_back(itemText(l));
                    }
                }
                // A classname line converts to at least "classname = ", so no label is empty
                // unless the entity has no classname line at all.
                std::sort(entity.properties.begin(), entity.properties.end());
                auto group = std::find_if(classes.begin(), classes.end(),
                                          [&](const auto& c) { return c.first == label; });
                if (group == classes.end()) {
                    classes.push_back({label, {}});
                    // push_back may move the elements, which would leave the old iterator invalid.
                    group = classes.end() - 1;
                }
                group->second.push_back(std::move(entity));
            }
            lines.clear();
            inside = false;
            continue;
        }
        lines.push_back(line);
        // The entity with the faulty line is never closed, so it is lost, while those before it
        // are still printed.
        if (!keyValueError(line).empty()) {
            break;
        }
    }
    std::stable_sort(classes.begin(), classes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& [label, entities] : classes) {
        // Entities without a classname line share the empty label, which sorts first and prints as
        // an empty line.
        out += label + "\n";
        for (std::size_t i = 0; i < entities.size(); ++i) {
            out += "  " + std::to_string(i + 1) + "\n";
            for (const auto& property : entities[i].properties) {
                out += "    " + property + "\n";
            }
        }
    }
    return out;
}

}  // namespace vantor::fuzz::reference

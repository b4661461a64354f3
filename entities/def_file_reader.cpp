#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entities/ascii_case.h"
#include "entities/definitions_reader.h"
#include "entities/entity_lines.h"
#include "entities/key_roles.h"

// A .def file is free text in which each class is a comment block:
//
//   /*QUAKED classname (r g b) (minx miny minz) (maxx maxy maxz) FLAG1 FLAG2 ...
//   description
//   -------- KEYS --------
//   key : description
//   -------- SPAWNFLAGS --------
//   FLAG1 : description
//   */
//
// "?" in place of the two sizes makes a brush class. Older files give keys as "\"key\" text"
// lines without sections. Everything outside the blocks is ignored.

namespace vantor::entities {

namespace {

// The four bits the editors offer on every entity beside its own flags (not in easy, medium,
// hard skill, and not in deathmatch): a .def never lists them.
constexpr std::uint32_t kEditorFlags = 256 | 512 | 1024 | 2048;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Splits the header after "QUAKED" into words, a parenthesised group being one word.
bool headerWords(std::string_view header, std::vector<std::string_view>& words) {
    std::size_t at = 0;
    while (at < header.size()) {
        if (isSpace(header[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        if (header[at] == '(') {
            end = header.find(')', at);
            if (end == std::string_view::npos) {
                return false;
            }
            ++end;
        } else {
            while (end < header.size() && !isSpace(header[end]) && header[end] != '(') {
                ++end;
            }
        }
        words.push_back(header.substr(at, end - at));
        at = end;
    }
    return true;
}

// A key named at the start of a body line: "\"key\" ..." anywhere, "key : ..." in a KEYS
// section.
std::string_view keyOfLine(std::string_view line, bool inKeys) {
    if (line.size() >= 2 && line.front() == '"') {
        const std::size_t close = line.find('"', 1);
        if (close == std::string_view::npos || close == 1) {
            return {};
        }
        return line.substr(1, close - 1);
    }
    if (!inKeys) {
        return {};
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return {};
    }
    const std::string_view name = trim(line.substr(0, colon));
    for (const char c : name) {
        if (isSpace(c) || c == '"') {
            return {};
        }
    }
    return name;
}

// What a key's description says of links: "the entity to target", "targets the door" and "the
// targetname of the entity to fire" point to another entity's name; "the name others target"
// and "is the target of a trigger" are a name that others point to. A key the check knows as a
// link (target, targetname, ...) keeps what it is, whatever its description says in passing.
KeyLink linkOfDescription(std::string_view key, std::string_view line) {
    if (linkOf(roleOf(key), nullptr) != KeyLink::None) {
        return KeyLink::None;
    }
    const std::size_t start = line.front() == '"' ? line.find('"', 1) : line.find(':');
    const std::string description = lowerAscii(line.substr(start + 1));
    const auto says = [&](std::string_view words) {
        return description.find(words) != std::string::npos;
    };
    if (says("is the target of") || says("targeted by") || says("others target") ||
        says("entities target")) {
        return KeyLink::Name;
    }
    if (says("to target") || says("targets the ") || says("targets an") || says("targetname of")) {
        return KeyLink::Target;
    }
    return KeyLink::None;
}

// What a body line says of the key it names: the rest of the line after the name.
std::string_view descriptionAfter(std::string_view line, std::string_view key) {
    std::string_view rest =
        line.substr(static_cast<std::size_t>(key.data() - line.data()) + key.size());
    while (!rest.empty() && (rest.front() == '"' || rest.front() == ':' || isSpace(rest.front()))) {
        rest.remove_prefix(1);
    }
    return rest;
}

int lineOf(std::string_view text, std::size_t offset, std::size_t& countedTo, int& line) {
    for (; countedTo < offset; ++countedTo) {
        if (text[countedTo] == '\n') {
            ++line;
        }
    }
    return line;
}

}  // namespace

void readDefFile(std::string_view whole, const std::string& fileName,
                 EntityDefinitions& definitions, std::vector<DefinitionsFault>& faults) {
    // The names read are views into the text the definitions keep.
    const std::string_view text = definitions.keep(whole);
    const std::string_view file = definitions.keep(std::string_view(fileName));
    // Filled again for each class; the definitions copy it.
    ClassDefinition definition;
    std::vector<std::string_view> words;
    std::vector<KeyChoice> flagChoices;
    constexpr std::string_view kOpen = "/*QUAKED";
    std::size_t countedTo = 0;
    int line = 1;
    std::size_t at = 0;
    while ((at = text.find(kOpen, at)) != std::string_view::npos) {
        const int blockLine = lineOf(text, at, countedTo, line);
        const std::size_t bodyStart = at + kOpen.size();
        std::size_t close = text.find("*/", bodyStart);
        const bool closed = close != std::string_view::npos;
        if (!closed) {
            faults.push_back({fileName, blockLine, "the QUAKED block is never closed with */"});
            close = text.size();
        }
        const std::string_view block = text.substr(bodyStart, close - bodyStart);
        at = closed ? close + 2 : text.size();

        const std::size_t headerEnd = std::min(block.find('\n'), block.size());
        words.clear();
        if (!headerWords(block.substr(0, headerEnd), words) || words.empty() ||
            words.front().front() == '(') {
            faults.push_back({fileName, blockLine, "the QUAKED line should name a class first"});
            continue;
        }
        definition.bases.clear();
        definition.keys.clear();
        definition.name = words.front();
        definition.file = file;
        definition.line = blockLine;
        definition.kind = ClassKind::Solid;
        definition.implicitFlags = kEditorFlags;
        std::size_t word = 1;
        if (word < words.size() && words[word].front() == '(') {
            ++word;  // the colour
        }
        if (word < words.size() && words[word] == "?") {
            ++word;
        } else if (word + 1 < words.size() && words[word].front() == '(' &&
                   words[word + 1].front() == '(') {
            definition.kind = ClassKind::Point;
            word += 2;
        }
        flagChoices.clear();
        for (std::uint32_t bit = 0; word < words.size(); ++word, ++bit) {
            const std::string_view name = words[word];
            if (bit >= 32) {
                faults.push_back({fileName, blockLine, "more than 32 spawnflags"});
                break;
            }
            // "-" and "x" hold the place of a bit the class does not use.
            if (name != "-" && name != "x" && name != "X" && name.front() != '(') {
                flagChoices.push_back({flagBitValue(bit), name});
            }
        }
        if (!flagChoices.empty()) {
            definition.keys.push_back({"spawnflags",
                                       "flags",
                                       "0",
                                       definitions.keep(flagChoices),
                                       false,
                                       KeyLink::None,
                                       {}});
        }

        // The body, line by line: section markers ("---- KEYS ----") and keys.
        bool sectioned = false;
        bool inKeys = false;
        std::size_t from = headerEnd;  // at the line feed that ends the last line read
        while (from < block.size()) {
            const std::size_t start = from + 1;
            const std::size_t end = std::min(block.find('\n', start), block.size());
            const std::string_view bodyLine = trim(block.substr(start, end - start));
            from = end;
            if (bodyLine.starts_with("---")) {
                sectioned = true;
                // Files name the keys' section KEYS or PROPERTIES.
                const std::string section = lowerAscii(bodyLine);
                inKeys = section.find("keys") != std::string::npos ||
                         section.find("properties") != std::string::npos;
                continue;
            }
            // Names in a flags or notes section are no keys.
            if (sectioned && !inKeys) {
                continue;
            }
            const std::string_view key = keyOfLine(bodyLine, inKeys);
            if (key.empty() || key == "spawnflags") {
                continue;
            }
            bool known = false;
            for (const KeyDefinition& each : definition.keys) {
                known = known || equalsIgnoringAsciiCase(each.name, key);
            }
            if (!known) {
                KeyDefinition named;
                named.name = key;
                named.link = linkOfDescription(key, bodyLine);
                named.description = descriptionAfter(bodyLine, key);
                definition.keys.push_back(named);
            }
        }
        definitions.add(definition);
    }
}

}  // namespace vantor::entities

#include "entities/entity_lines.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace vantor::entities {

namespace {

constexpr std::string_view kClassnameKey = "\"classname\"";
constexpr std::string_view kSeparator = "\" \"";

char lowerByte(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

std::uint64_t lowerWord(std::uint64_t word) {
    const std::uint64_t low = word & (0x7F * kOnes);
    const std::uint64_t fromA = low + (0x80 - 'A') * kOnes;
    const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * kOnes;
    const std::uint64_t upper = fromA & ~pastZ & ~word & (0x80 * kOnes);
    return word | upper >> 2;
}

// Eight bytes at a time, the high bit of each byte's sums telling whether it lies in A to Z: the
// tree viewer lower-cases every line, so this loop is hot. Lower-casing twice changes nothing,
// so a tail of fewer than eight bytes is done with the last eight.
void lowerInto(char* put, std::string_view text) {
    const char* const get = text.data();
    const std::size_t size = text.size();
    if (size < 8) {
        for (std::size_t i = 0; i < size; ++i) {
            put[i] = lowerByte(get[i]);
        }
        return;
    }
    std::uint64_t word = 0;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        std::memcpy(&word, get + i, 8);
        word = lowerWord(word);
        std::memcpy(put + i, &word, 8);
    }
    if (size % 8 != 0) {
        std::memcpy(&word, get + size - 8, 8);
        word = lowerWord(word);
        std::memcpy(put + size - 8, &word, 8);
    }
}

}  // namespace

void appendLowerAscii(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out.resize(start + text.size());
    lowerInto(out.data() + start, text);
}

void assignLowerAscii(std::string& out, std::string_view text) {
    out.clear();
    appendLowerAscii(out, text);
}

std::string lowerAscii(std::string_view text) {
    std::string out;
    assignLowerAscii(out, text);
    return out;
}

namespace {

constexpr std::string_view kClassnameWord = "classname";

bool sameBytes(const char* text, std::string_view word) {
    return std::memcmp(text, word.data(), word.size()) == 0;
}

// word is lower-case.
bool sameIgnoringCase(const char* text, std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lowerByte(text[i]) != word[i]) {
            return false;
        }
    }
    return true;
}

// Where the first double quote at or after from stands, in a text that ends with one.
std::size_t findQuote(const char* text, std::size_t from) {
    while (text[from] != '"') {
        ++from;
    }
    return from;
}

// The shape nearly every line has, "key" "value" with no other quote, found with two searches
// that the closing quote bounds; any other line is left to the full scan.
bool scanKeyValueShape(std::string_view line, LineScan& scan) {
    const char* const text = line.data();
    const std::size_t size = line.size();
    if (size < 5 || text[0] != '"' || text[size - 1] != '"') {
        return false;
    }
    const std::size_t k = findQuote(text, 1);
    if (k + 3 >= size || text[k + 1] != ' ' || text[k + 2] != '"' ||
        findQuote(text, k + 3) != size - 1) {
        return false;
    }
    scan.quotes = 4;
    scan.separator = true;
    scan.keyEnd = k;
    // Only a pair of neighbouring quotes can enclose the word: the key's or the value's.
    for (const auto& [from, to] : {std::pair{std::size_t{1}, k}, std::pair{k + 3, size - 1}}) {
        if (to - from == kClassnameWord.size()) {
            scan.classnameKey = scan.classnameKey || sameBytes(text + from, kClassnameWord);
            scan.classnameKeyAnyCase =
                scan.classnameKeyAnyCase || sameIgnoringCase(text + from, kClassnameWord);
        }
    }
    return true;
}

// Out of line, so that the common shape pays for none of its registers.
[[gnu::noinline]] LineScan scanAnyLine(std::string_view line) {
    LineScan scan;
    const char* const text = line.data();
    const std::size_t size = line.size();
    for (std::size_t i = 0; i < size; ++i) {
        if (text[i] != '"') {
            continue;
        }
        ++scan.quotes;
        const std::size_t rest = size - i;
        if (rest >= kSeparator.size() && text[i + 1] == ' ' && text[i + 2] == '"') {
            scan.separator = true;
        }
        if (rest >= kClassnameKey.size()) {
            scan.classnameKey = scan.classnameKey || sameBytes(text + i, kClassnameKey);
            scan.classnameKeyAnyCase =
                scan.classnameKeyAnyCase || sameIgnoringCase(text + i, kClassnameKey);
        }
    }
    return scan;
}

}  // namespace

LineScan scanLine(std::string_view line) {
    LineScan scan;
    if (scanKeyValueShape(line, scan)) {
        return scan;
    }
    return scanAnyLine(line);
}

bool containsClassnameKey(std::string_view line) {
    return scanLine(line).classnameKey;
}

void assignClassnameOfLine(std::string& out, std::string_view line) {
    // Lower-casing touches neither quotes nor spaces, so the separator can be found first.
    if (const auto separator = line.find(kSeparator); separator != std::string_view::npos) {
        line.remove_prefix(separator + kSeparator.size());
    }
    while (!line.empty() && line.back() == '"') {
        line.remove_suffix(1);
    }
    assignLowerAscii(out, line);
}

std::string classnameOfLine(std::string_view line) {
    std::string out;
    assignClassnameOfLine(out, line);
    return out;
}

void assignItemText(std::string& out, std::string_view line) {
    assignItemText(out, line, scanLine(line));
}

void assignItemText(std::string& out, std::string_view line, const LineScan& scan) {
    out.clear();
    appendItemText(out, line, scan);
}

void appendItemText(std::string& out, std::string_view line, const LineScan& scan) {
    const std::size_t start = out.size();
    // A key of one space starts the line with a separator, which the replacement takes first.
    if (scan.keyEnd != 0 && !line.starts_with(kSeparator)) {
        // The separator is as long as " = ", so key, separator and value are lowered as one run.
        out.resize(start + line.size() - 2);
        char* const put = out.data() + start;
        lowerInto(put, line.substr(1, line.size() - 2));
        std::memcpy(put + scan.keyEnd - 1, " = ", 3);
        return;
    }
    // One pass does both steps: a separator's own quotes never reach the removal of quotes.
    out.resize(start + line.size());
    char* put = out.data() + start;
    const std::size_t size = line.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = line[i];
        if (c != '"') {
            *put++ = lowerByte(c);
        } else if (i + 2 < size && line[i + 1] == ' ' && line[i + 2] == '"') {
            std::memcpy(put, " = ", 3);
            put += 3;
            i += 2;
        }
    }
    out.resize(static_cast<std::size_t>(put - out.data()));
}

KeyValueFault keyValueFault(std::string_view line, const LineScan& scan) {
    if (line.empty() || line.front() != '"') {
        return KeyValueFault::NoOpeningQuote;
    }
    if (line.back() != '"') {
        return KeyValueFault::NoClosingQuote;
    }
    if (!scan.separator) {
        return KeyValueFault::NoSeparator;
    }
    return scan.quotes == 4 ? KeyValueFault::None : KeyValueFault::QuoteCount;
}

KeyValueFault keyValueFault(std::string_view line, int& quoteCount) {
    const LineScan scan = scanLine(line);
    quoteCount = scan.quotes;
    return keyValueFault(line, scan);
}

bool passesKeyValueChecks(std::string_view line) {
    int quoteCount = 0;
    return keyValueFault(line, quoteCount) == KeyValueFault::None;
}

std::optional<std::string> keyValueError(std::string_view line) {
    int quoteCount = 0;
    switch (keyValueFault(line, quoteCount)) {
        case KeyValueFault::None:
            return std::nullopt;
        case KeyValueFault::NoOpeningQuote:
            return "Line should start with a \"";
        case KeyValueFault::NoClosingQuote:
            return "Line should end with a \"";
        case KeyValueFault::NoSeparator:
            return "Line should be of the format:\n\"<string>\" \"<string\"";
        case KeyValueFault::QuoteCount:
            break;
    }
    return "Line should contain exactly 4 \"'s, it has " + std::to_string(quoteCount);
}

}  // namespace vantor::entities

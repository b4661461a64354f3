#include "entities/entity_lines.h"

#include <cstdint>
#include <cstring>

#include "entities/ascii_case.h"

namespace vantor::entities {

namespace {

constexpr std::string_view kClassnameWord = "classname";
constexpr std::string_view kEquals = " = ";

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Eight bytes at a time: the high bit of each byte's sums tells whether it lies in A to Z.
std::uint64_t lowerWord(std::uint64_t word) {
    const std::uint64_t low = word & (0x7F * kOnes);
    const std::uint64_t fromA = low + (0x80 - 'A') * kOnes;
    const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * kOnes;
    const std::uint64_t upper = fromA & ~pastZ & ~word & (0x80 * kOnes);
    return word | upper >> 2;
}

// Whole words at a time; the only byte-by-byte code is for the short tail.
void lowerInto(char* put, std::string_view text) {
    const char* const get = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, get + i, 8);
        word = lowerWord(word);
        std::memcpy(put + i, &word, 8);
    }
    for (; i < size; ++i) {
        put[i] = asciiLower(get[i]);
    }
}

}  // namespace

void appendLowerAscii(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out.resize(start + text.size());
    lowerInto(out.data() + start, text);
}

std::string lowerAscii(std::string_view text) {
    std::string out;
    appendLowerAscii(out, text);
    return out;
}

ClassnameKey classnameKeyOf(std::string_view line, const fileio::PieceMarks& marks) {
    // "classname" stands between a quote and one ten bytes on; no quote can stand between. Its
    // eight bytes and one are compared as numbers, in any case lower-cased.
    ClassnameKey key;
    std::uint64_t expected = 0;
    std::memcpy(&expected, kClassnameWord.data(), 8);
    marks.forEachQuotePair(line.size(), [&](std::size_t q) {
        std::uint64_t head = 0;
        std::memcpy(&head, line.data() + q + 1, 8);
        const char tail = line[q + 9];
        if (head == expected && tail == 'e') {
            key.exact = key.anyCase = true;
        } else if (lowerWord(head) == expected && (tail == 'e' || tail == 'E')) {
            key.anyCase = true;
        }
    });
    return key;
}

void assignClassnameOfLine(std::string& out, std::string_view line, const LineScan& scan) {
    // Lower-casing touches neither quotes nor spaces, so the separator is the scan's.
    if (scan.separator != std::string_view::npos) {
        line.remove_prefix(scan.separator + 3);
    }
    while (!line.empty() && line.back() == '"') {
        line.remove_suffix(1);
    }
    out.clear();
    appendLowerAscii(out, line);
}

void appendItemText(std::string& out, std::string_view line, const fileio::PieceMarks& marks) {
    // The text never grows: " = " takes the place of the three bytes it replaces.
    const std::size_t size = line.size();
    const std::size_t start = out.size();
    out.resize(start + size);
    char* put = out.data() + start;
    std::size_t from = 0;
    marks.forEachQuote(size, [&](std::size_t q) {
        if (q < from) {
            return;  // the closing quote of a separator already replaced
        }
        lowerInto(put, line.substr(from, q - from));
        put += q - from;
        if (q + 2 < size && line[q + 1] == ' ' && line[q + 2] == '"') {
            std::memcpy(put, kEquals.data(), kEquals.size());
            put += kEquals.size();
            from = q + 3;
        } else {
            from = q + 1;
        }
    });
    lowerInto(put, line.substr(from));
    put += size - from;
    out.resize(static_cast<std::size_t>(put - out.data()));
}

std::string keyValueMessage(KeyValueFault fault, const LineScan& scan) {
    switch (fault) {
        case KeyValueFault::None:
            return {};
        case KeyValueFault::NoOpeningQuote:
            return "Line should start with a \"";
        case KeyValueFault::NoClosingQuote:
            return "Line should end with a \"";
        case KeyValueFault::NoSeparator:
            return "Line should be of the format:\n\"<string>\" \"<string\"";
        case KeyValueFault::QuoteCount:
            break;
    }
    return "Line should contain exactly 4 \"'s, it has " + std::to_string(scan.quotes);
}

}  // namespace vantor::entities

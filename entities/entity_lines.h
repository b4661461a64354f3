#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "fileio/text_reader.h"

namespace vantor::entities {

// Lower-cases A to Z only; every other byte stays as it is.
std::string lowerAscii(std::string_view text);
// The same after what out holds, for a string the caller reuses.
void appendLowerAscii(std::string& out, std::string_view text);

// What the quotes of one line tell: enough for the four key/value checks and the classname. A
// line is a piece of TextLineReader with its trailing white space removed, and its marks are the
// reader's marks of that piece.
struct LineScan {
    int quotes = 0;
    std::size_t separator = std::string_view::npos;  // where the first "\" \"" starts
};

// It runs for every key/value line, so it is inline.
inline LineScan scanLine(std::string_view line, const fileio::PieceMarks& marks) {
    const fileio::LineMarks found = marks.line(line.size());
    return {found.quotes,
            found.separator == fileio::kNoMark ? std::string_view::npos : found.separator};
}

// Whether the line holds "\"classname\"": with its case, as the census and the purge look for
// it, and in any case, as the tree viewer does.
struct ClassnameKey {
    bool exact = false;
    bool anyCase = false;
};
ClassnameKey classnameKeyOf(std::string_view line, const fileio::PieceMarks& marks);

// The classname of a line as the census and the purge derive it: lower-cased, the text after the
// first "\" \"" when there is one, then every double quote at the end removed.
void assignClassnameOfLine(std::string& out, std::string_view line, const LineScan& scan);

// The text of a line as the tree viewer shows it, after what out holds: lower-cased, every
// "\" \"" replaced by " = " from the left, then every double quote removed.
void appendItemText(std::string& out, std::string_view line, const fileio::PieceMarks& marks);

// The validator's message for a line that should open an entity and does not.
inline constexpr std::string_view kNotASingleOpeningBrace = "Line should be a single {";
// For a zero byte in a line that is not the last.
inline constexpr std::string_view kZeroByteInLine =
    "Line should hold no zero byte: a map's entities would end there";

// The four key/value checks, in the order the validator applies them.
enum class KeyValueFault { None, NoOpeningQuote, NoClosingQuote, NoSeparator, QuoteCount };
inline KeyValueFault keyValueFault(std::string_view line, const LineScan& scan) {
    if (line.empty() || line.front() != '"') {
        return KeyValueFault::NoOpeningQuote;
    }
    if (line.back() != '"') {
        return KeyValueFault::NoClosingQuote;
    }
    if (scan.separator == std::string_view::npos) {
        return KeyValueFault::NoSeparator;
    }
    return scan.quotes == 4 ? KeyValueFault::None : KeyValueFault::QuoteCount;
}

// The validator's message for a failed check.
std::string keyValueMessage(KeyValueFault fault, const LineScan& scan);

}  // namespace vantor::entities

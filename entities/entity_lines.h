#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::entities {

// Lower-cases A to Z only; every other byte stays as it is.
std::string lowerAscii(std::string_view text);
// The same into a string that the caller reuses from line to line, or at its end.
void assignLowerAscii(std::string& out, std::string_view text);
void appendLowerAscii(std::string& out, std::string_view text);

// True when the line holds "classname" between two double quotes, matched with its case.
bool containsClassnameKey(std::string_view line);

// The classname of a line as the census and the purge derive it: lower-cased, the text after the
// first "\" \"" when there is one, then every double quote at the end removed.
std::string classnameOfLine(std::string_view line);
void assignClassnameOfLine(std::string& out, std::string_view line);

// What one pass over a line finds: enough for the four key/value checks and the classname key.
struct LineScan {
    int quotes = 0;
    bool separator = false;            // "\" \"" somewhere
    bool classnameKey = false;         // "\"classname\"" somewhere, with its case
    bool classnameKeyAnyCase = false;  // the same in any case, as the tree viewer looks for it
    // For a line of the plain form "key" "value" with no other quote: where the key's closing
    // quote stands. 0 for every other line.
    std::size_t keyEnd = 0;
};
LineScan scanLine(std::string_view line);

// The text of a line as the tree viewer shows it: lower-cased, every "\" \"" replaced by " = ",
// then every double quote removed. The second form is quicker with the line's scan; the third
// puts the text after what out holds.
void assignItemText(std::string& out, std::string_view line);
void assignItemText(std::string& out, std::string_view line, const LineScan& scan);
void appendItemText(std::string& out, std::string_view line, const LineScan& scan);

// The four key/value checks, in the order the validator applies them.
enum class KeyValueFault { None, NoOpeningQuote, NoClosingQuote, NoSeparator, QuoteCount };

// The first check that the line fails; quoteCount receives the number of double quotes in the
// line. The second form takes the line's scan when the caller has it already.
KeyValueFault keyValueFault(std::string_view line, int& quoteCount);
KeyValueFault keyValueFault(std::string_view line, const LineScan& scan);
bool passesKeyValueChecks(std::string_view line);

// The validator's message for the first check that the line fails, or none when it passes.
std::optional<std::string> keyValueError(std::string_view line);

}  // namespace vantor::entities

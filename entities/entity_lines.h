#pragma once

#include <string>
#include <string_view>

namespace vantor::entities {

// Lower-cases A to Z only; every other byte stays as it is.
std::string lowerAscii(std::string_view text);

// True when the line holds "classname" between two double quotes, matched with its case.
bool containsClassnameKey(std::string_view line);

// The classname of a line as the census and the purge derive it: lower-cased, the text after the
// first "\" \"" when there is one, then every double quote at the end removed.
std::string classnameOfLine(std::string_view line);

// The first of the four key/value checks that the line fails, or null when it passes them all.
// quoteCount receives the number of double quotes in the line.
const char* keyValueError(std::string_view line, int& quoteCount);

}  // namespace vantor::entities

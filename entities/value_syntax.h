#pragma once

#include <string>
#include <string_view>

namespace vantor::entities {

// A decimal number as the engines read one: a sign, digits with at most one point, at least one
// digit, and an exponent.
bool isNumber(std::string_view text);
// A sign and digits only.
bool isInteger(std::string_view text);
// Counts the numbers of a value separated by blanks; -1 when one is no number. With out, also
// reads the first room of them.
int countNumbers(std::string_view value, double* out, int room);
// The shortest text that reads back as value.
std::string numberText(double value);

}  // namespace vantor::entities

#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantor::cli {

// Documents keep their fields in the order the README lists them.
using Json = nlohmann::ordered_json;

// Bytes as a JSON string's text. A JSON string is Unicode, while entity text and file names are
// bytes in no known encoding: valid UTF-8 passes as it is, and every other byte is read as
// Latin-1 (one byte, one code point from U+0080 to U+00FF), so no byte is lost.
std::string jsonText(std::string_view bytes);

// Prints the document, indented by two spaces a level, then a line feed, and flushes it.
void printJson(std::ostream& out, const Json& document);

}  // namespace vantor::cli

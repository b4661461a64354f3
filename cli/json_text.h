#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantor::cli {

// Documents keep their fields in the order the README lists them.
using Json = nlohmann::ordered_json;

// Bytes as a JSON value. A JSON string is Unicode, while entity text and file names are bytes in
// no known encoding. Valid UTF-8 is a string as it stands. Anything else is an object
// {"text": the bytes with each one that is not part of valid UTF-8 as U+FFFD, "bytes": every
// byte as two lower-case hex digits}: two different byte strings never give one value, and the
// bytes can always be recovered.
Json jsonText(std::string_view bytes);

// Prints the document, indented by two spaces a level, then a line feed, and flushes it. Control
// characters are escaped as JSON escapes them (DEL as backslash-u007f), so the document is the same
// JSON on a terminal and leaves the terminal's state alone.
void printJson(std::ostream& out, const Json& document);

// The same for a document whose last field, named key, is an array of count elements made one
// at a time by element(i): a long array is never held whole.
void printJson(std::ostream& out, Json document, const std::string& key, std::size_t count,
               const std::function<Json(std::size_t)>& element);

// Prints such a document as its elements come, a batch at a time: print() each batch, then
// finish(). The bytes are those printJson prints of the whole document.
class JsonArrayPrinter {
public:
    JsonArrayPrinter(std::ostream& out, Json document, std::string key);
    // Appends element to a batch, as the document holds it; batches may be made on several
    // threads at once.
    static void appendElement(const Json& element, std::string& batch);
    void print(std::string_view batch);
    void finish();

private:
    std::ostream& m_out;
    Json m_document;
    std::string m_key;
    bool m_any = false;
};

}  // namespace vantor::cli

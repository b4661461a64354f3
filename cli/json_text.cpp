#include "cli/json_text.h"

#include "cli/utf8_sequence.h"

namespace vantor::cli {

Json jsonText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    bool valid = true;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            text += static_cast<char>(c);
            ++i;
            continue;
        }
        if (const int length = utf8SequenceAt(bytes.substr(i)); length > 0) {
            text.append(bytes.substr(i, static_cast<std::size_t>(length)));
            i += static_cast<std::size_t>(length);
            continue;
        }
        valid = false;
        text += "\xEF\xBF\xBD";  // U+FFFD
        ++i;
    }
    if (valid) {
        return text;
    }
    constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        hex += kHex[b >> 4];
        hex += kHex[b & 0xF];
    }
    return Json{{"text", std::move(text)}, {"bytes", std::move(hex)}};
}

namespace {

// The dump escapes what JSON must (below U+0020); DEL and the C1 controls (U+0080 to U+009F),
// which a terminal would act on, are escaped here as well. They can only stand inside strings.
std::string escapedDump(const Json& value, int indent) {
    const std::string dumped =
        value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(dumped.size());
    constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        const auto c = static_cast<unsigned char>(dumped[i]);
        unsigned code = 0x100;
        if (c == 0x7F) {
            code = c;
        } else if (c == 0xC2 && i + 1 < dumped.size() &&
                   static_cast<unsigned char>(dumped[i + 1]) < 0xA0) {
            code = static_cast<unsigned char>(dumped[++i]);
        }
        if (code == 0x100) {
            out += static_cast<char>(c);
            continue;
        }
        out += "\\u00";
        out += kHex[code >> 4];
        out += kHex[code & 0xF];
    }
    return out;
}

}  // namespace

void printJson(std::ostream& out, const Json& document) {
    // Every string went through jsonText, so the dump meets no invalid UTF-8.
    out << escapedDump(document, 2) << '\n';
    out.flush();
}

void printJson(std::ostream& out, Json document, const std::string& key, std::size_t count,
               const std::function<Json(std::size_t)>& element) {
    document[key] = Json::array();
    if (count == 0) {
        printJson(out, document);
        return;
    }
    // The document ends in `"key": []` and its closing brace; the elements go between the
    // brackets, each indented as the dump indents an element at that depth.
    const std::string whole = escapedDump(document, 2);
    const std::size_t brackets = whole.rfind("[]");
    out << std::string_view(whole).substr(0, brackets) << "[\n";
    std::string piece;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string dumped = escapedDump(element(i), 2);
        piece = "    ";
        for (const char c : dumped) {
            piece += c;
            if (c == '\n') {
                piece += "    ";
            }
        }
        piece += i + 1 < count ? ",\n" : "\n";
        out << piece;
    }
    out << "  ]\n}\n";
    out.flush();
}

}  // namespace vantor::cli

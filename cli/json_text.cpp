#include "cli/json_text.h"

namespace vantor::cli {

namespace {

// The length of the valid UTF-8 sequence at the front of bytes, or 0 when there is none:
// overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
std::size_t utf8SequenceAt(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

}  // namespace

std::string jsonText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            text += static_cast<char>(c);
            ++i;
            continue;
        }
        if (const std::size_t length = utf8SequenceAt(bytes.substr(i))) {
            text.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        // U+0080 to U+00FF in UTF-8.
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
        ++i;
    }
    return text;
}

void printJson(std::ostream& out, const Json& document) {
    // Every string went through jsonText, so the dump meets no invalid UTF-8 and cannot throw.
    out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    out.flush();
}

}  // namespace vantor::cli

#include "cli/terminal_text.h"

#include <cstddef>

namespace vantor::cli {

namespace {

// Past this many pending bytes they are passed on, so bulk output goes out in large writes.
constexpr std::size_t kPassOnAt = 64 * 1024;

bool isShownEscaped(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F;
}

bool isContinuation(unsigned char c) {
    return c >= 0x80 && c <= 0xBF;
}

constexpr int kCutShort = -1;

// The length of the valid UTF-8 sequence that text begins with; 0 when it begins with none, and
// kCutShort when text ends inside what may still become one.
int sequenceLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return 1;
    }
    int length = 0;
    unsigned char low = 0x80;   // the bounds of the second byte, which rule out overlong forms,
    unsigned char high = 0xBF;  // surrogates and code points past U+10FFFF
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
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= text.size()) {
            return kCutShort;
        }
        const auto byte = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
        if (i == 1 ? (byte < low || byte > high) : !isContinuation(byte)) {
            return 0;
        }
    }
    return length;
}

void appendHex(std::string& to, std::string_view bytes) {
    constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const char escaped[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
        to.append(escaped, sizeof escaped);
    }
}

// Appends text escaped and returns how much of it was taken: all of it when final, else all but
// a sequence cut short at its end, which the next piece may complete. A terminal acts on the C1
// controls (U+0080 to U+009F) as on the others, whether they come as UTF-8 or, in its 8-bit
// mode, as single bytes; other bytes from 0x80 up stay, so UTF-8 names read as they are.
std::size_t appendEscaped(std::string& to, std::string_view text, bool final) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if (isShownEscaped(byte)) {
                appendHex(to, text.substr(at, 1));
            } else {
                to += text[at];
            }
            ++at;
            continue;
        }
        const int length = sequenceLength(text.substr(at));
        if (length == kCutShort && !final) {
            return at;
        }
        if (length <= 0) {
            // Not UTF-8: one byte, a C1 control when in 0x80..0x9F.
            if (byte <= 0x9F) {
                appendHex(to, text.substr(at, 1));
            } else {
                to += text[at];
            }
            ++at;
            continue;
        }
        const std::string_view sequence = text.substr(at, static_cast<std::size_t>(length));
        if (byte == 0xC2 && static_cast<unsigned char>(sequence[1]) <= 0x9F) {
            appendHex(to, sequence);
        } else {
            to.append(sequence);
        }
        at += static_cast<std::size_t>(length);
    }
    return at;
}

}  // namespace

std::string escapeControlBytes(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    appendEscaped(escaped, text, true);
    return escaped;
}

EscapingStream::EscapingStream(std::ostream& target) : m_buffer(target), m_stream(&m_buffer) {
    // A target that passes on each write (standard error) keeps doing so through this stream.
    m_stream.flags(m_stream.flags() | (target.flags() & std::ios::unitbuf));
}

EscapingStream::~EscapingStream() {
    m_buffer.finish();
}

void EscapingStream::Buffer::finish() {
    appendEscaped(m_pending, m_carry, true);
    m_carry.clear();
    drain();
}

bool EscapingStream::Buffer::drain() {
    if (!m_pending.empty()) {
        m_target.write(m_pending.data(), static_cast<std::streamsize>(m_pending.size()));
        m_pending.clear();
    }
    return static_cast<bool>(m_target);
}

EscapingStream::Buffer::int_type EscapingStream::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize EscapingStream::Buffer::xsputn(const char* bytes, std::streamsize count) {
    std::string_view text(bytes, static_cast<std::size_t>(count));
    if (!m_carry.empty()) {
        m_carry.append(text);
        text = m_carry;
    }
    const std::size_t taken = appendEscaped(m_pending, text, false);
    m_carry = std::string(text.substr(taken));
    if (m_pending.size() >= kPassOnAt && !drain()) {
        return 0;
    }
    return count;
}

int EscapingStream::Buffer::sync() {
    if (!drain()) {
        return -1;
    }
    m_target.flush();
    return m_target ? 0 : -1;
}

}  // namespace vantor::cli

#include "cli/terminal_text.h"

#include <cstddef>

#include "cli/utf8_sequence.h"

namespace vantor::cli {

namespace {

// Past this many pending bytes they are passed on, so bulk output goes out in large writes.
constexpr std::size_t kPassOnAt = 64 * 1024;

// Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
bool isShownEscaped(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F;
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
        const int length = utf8SequenceAt(text.substr(at));
        if (length == kUtf8CutShort && !final) {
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
    // A call with eof carries no character; not_eof reports success without writing.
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

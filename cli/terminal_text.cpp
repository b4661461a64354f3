/*
 * Makes control bytes visible on their way to another stream. Text written to the stream is
 * escaped into a pending string, which is passed on when it grows large, on a flush and on
 * destruction.
 */
#include "cli/terminal_text.h"

namespace vantor::cli {

namespace {

// Past this many pending bytes they are passed on, so bulk output goes out in large writes.
constexpr std::size_t kPassOnAt = 64 * 1024;

// Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
bool isShownEscaped(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F;
}

void appendEscaped(std::string& to, std::string_view text) {
    constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isShownEscaped(byte)) {
            // The byte 0x1B gives the digits 1 and B, hence \x1B.
            const char escaped[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
            to.append(escaped, sizeof escaped);
        } else {
            to += c;
        }
    }
}

}  // namespace

std::string escapeControlBytes(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    appendEscaped(escaped, text);
    return escaped;
}

EscapingStream::EscapingStream(std::ostream& target) : m_buffer(target), m_stream(&m_buffer) {
    // A target that passes on each write (standard error) keeps doing so through this stream.
    m_stream.flags(m_stream.flags() | (target.flags() & std::ios::unitbuf));
}

EscapingStream::~EscapingStream() {
    // Passes the rest on but does not flush the target.
    m_buffer.drain();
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
    appendEscaped(m_pending, std::string_view(bytes, static_cast<std::size_t>(count)));
    if (m_pending.size() >= kPassOnAt && !drain()) {
        return 0;
    }
    // Counts the bytes taken in, not the longer escaped text, as the caller compares it with what
    // it passed.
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

/*
 * Buffers text on its way to a sink, turning each LF into CR LF; a remainder below the threshold
 * waits for a later flush().
 */
#include "fileio/text_writer.h"

#include <algorithm>
#include <cstring>

namespace vantor::fileio {

namespace {
constexpr std::size_t kFlushAt = 256 * 1024;
}

bool TextWriter::write(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        // A long run without a line feed goes out in steps, so memory stays bounded.
        const auto room = std::min<std::size_t>(static_cast<std::size_t>(end - p), kFlushAt);
        const void* lf = std::memchr(p, '\n', room);
        const char* stop = lf ? static_cast<const char*>(lf) : p + room;
        m_buffer.append(p, static_cast<std::size_t>(stop - p));
        if (lf) {
            m_buffer.append("\r\n", 2);
            ++stop;
        }
        p = stop;
        // Checked after the append, so the buffer can reach twice kFlushAt: 262143 bytes held,
        // then 262143 more and a CR LF.
        if (m_buffer.size() >= kFlushAt && !flush()) {
            return false;
        }
    }
    return m_ok;
}

bool TextWriter::flush() {
    if (!m_buffer.empty()) {
        // An earlier failure sticks: a later write that succeeds cannot make the result true
        // again.
        m_ok = m_sink.write(m_buffer.data(), m_buffer.size()) && m_ok;
        m_buffer.clear();
    }
    return m_ok;
}

}  // namespace vantor::fileio

#include "fileio/text_writer.h"

#include <cstring>

namespace vantor::fileio {

namespace {
constexpr std::size_t kFlushAt = 256 * 1024;
}

bool TextWriter::write(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char* stop = lf ? static_cast<const char*>(lf) : end;
        m_buffer.append(p, static_cast<std::size_t>(stop - p));
        if (lf) {
            m_buffer.append("\r\n", 2);
            ++stop;
        }
        p = stop;
        if (m_buffer.size() >= kFlushAt && !flush()) {
            return false;
        }
    }
    return m_ok;
}

bool TextWriter::flush() {
    if (!m_buffer.empty()) {
        m_ok = m_sink.write(m_buffer.data(), m_buffer.size()) && m_ok;
        m_buffer.clear();
    }
    return m_ok;
}

}  // namespace vantor::fileio

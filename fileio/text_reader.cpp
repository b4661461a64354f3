#include "fileio/text_reader.h"

#include "fileio/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantor::fileio {

namespace {
constexpr std::size_t kBlockSize = 1 << 20;

bool isTrailingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
}  // namespace

std::string_view trimTrailingWhitespace(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && isTrailingSpace(text[n - 1])) {
        --n;
    }
    return text.substr(0, n);
}

TextLineReader::TextLineReader() = default;

bool TextLineReader::open(const std::string& path) {
    m_path = path;
    m_error = {};
    m_openError = {};
    m_fd.reset();
    m_begin = m_end = m_rawEnd = 0;
    m_eof = false;
    m_fd = openRegularFile(path, &m_openError);
    if (!m_fd.valid()) {
        return false;
    }
    m_buffer.resize(kBlockSize);
    return true;
}

// Moves what is left to the front, reads the next block and turns its CR LF pairs into LF in
// place. A CR at the very end of the bytes read is held back until the next byte is known.
void TextLineReader::fill() {
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_rawEnd - m_begin);
        m_end -= m_begin;
        m_rawEnd -= m_begin;
        m_begin = 0;
    }
    ssize_t got = 0;
    do {
        got = ::read(m_fd.get(), m_buffer.data() + m_rawEnd, m_buffer.size() - m_rawEnd);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        m_error = IoError{m_path, errno};
    }
    if (got <= 0) {
        m_eof = true;
        m_end = m_rawEnd;  // a held-back CR is text of its own at the end
        return;
    }
    m_rawEnd += static_cast<std::size_t>(got);

    char* data = m_buffer.data();
    std::size_t read = m_end;
    std::size_t write = m_end;
    while (read < m_rawEnd) {
        const void* found = std::memchr(data + read, '\r', m_rawEnd - read);
        const std::size_t cr =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : m_rawEnd;
        if (write != read) {
            std::memmove(data + write, data + read, cr - read);
        }
        write += cr - read;
        if (cr == m_rawEnd) {
            read = cr;
            break;
        }
        if (cr + 1 == m_rawEnd) {
            data[write] = '\r';  // held back: [write, write + 1) stays raw
            m_end = write;
            m_rawEnd = write + 1;
            return;
        }
        if (data[cr + 1] != '\n') {
            data[write++] = '\r';
        }
        read = cr + 1;
    }
    m_end = write;
    m_rawEnd = write;
}

bool TextLineReader::next(std::string_view& text) {
    if (!m_fd.valid()) {
        return false;
    }
    for (;;) {
        const std::size_t available = m_end - m_begin;
        const std::size_t window = available < kMaxPiece ? available : kMaxPiece;
        const char* start = m_buffer.data() + m_begin;
        const void* lf = std::memchr(start, '\n', window);
        std::size_t length = 0;
        if (lf) {
            length = static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1;
        } else if (available >= kMaxPiece) {
            length = kMaxPiece;
        } else if (m_eof) {
            if (available == 0) {
                return false;
            }
            length = available;
        } else {
            fill();
            continue;
        }
        m_begin += length;
        const void* nul = std::memchr(start, '\0', length);
        text = std::string_view(
            start, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : length);
        return true;
    }
}

}  // namespace vantor::fileio

#include "fileio/text_reader.h"

#include "fileio/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vantor::fileio {

namespace {
constexpr std::size_t kBlockSize = 1 << 20;

}  // namespace

TextLineReader::TextLineReader() = default;

void TextLineReader::reset() {
    m_source = nullptr;
    m_error = {};
    m_openError = {};
    m_begin = m_end = 0;
    m_nextNul = kUnknown;
    m_eof = false;
    m_pieceHadZero = false;
    m_buffer.resize(kBlockSize);
}

bool TextLineReader::open(const std::string& path) {
    reset();
    if (!m_file.open(path)) {
        m_openError = m_file.error();
        return false;
    }
    m_source = &m_file;
    return true;
}

void TextLineReader::open(ByteSource& source) {
    reset();
    m_source = &source;
}

// Moves what is left to the front and reads the next block behind it.
void TextLineReader::fill() {
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    m_nextNul = kUnknown;
    const std::int64_t got = m_source->read(m_buffer.data() + m_end, m_buffer.size() - m_end);
    if (got < 0) {
        m_error = m_source->error();
        if (!m_error.isSet()) {
            m_error = IoError{"", EIO};
        }
    }
    if (got <= 0) {
        m_eof = true;
        return;
    }
    m_end += static_cast<std::size_t>(got);
}

// The bytes are scanned where they were read. Within one piece a CR LF pair can only stand at
// its end, since the LF ends the piece; the pair is turned into LF by overwriting the CR in
// place. A piece of 2047 converted characters spans at most 2048 bytes, so one search for LF
// in that window decides where the piece ends.
bool TextLineReader::nextAfterChecks(std::string_view& text) {
    if (m_source == nullptr || failed()) {
        return false;
    }
    constexpr std::size_t kWindow = kMaxPiece + 1;
    while (m_end - m_begin < kWindow && !m_eof) {
        fill();
    }
    const std::size_t available = m_end - m_begin;
    if (available == 0 || failed()) {
        return false;
    }
    char* start = m_buffer.data() + m_begin;
    std::size_t textLength = 0;
    std::size_t consumed = 0;
    if (const void* found = std::memchr(start, '\n', std::min(available, kWindow))) {
        const auto lf = static_cast<std::size_t>(static_cast<const char*>(found) - start);
        if (lf >= 1 && start[lf - 1] == '\r') {
            start[lf - 1] = '\n';
            textLength = lf;
            consumed = lf + 1;
        } else if (lf < kMaxPiece) {
            textLength = consumed = lf + 1;
        } else {
            textLength = consumed = kMaxPiece;
        }
    } else {
        textLength = consumed = std::min(available, kMaxPiece);
    }

    // NUL bytes are rare: one search finds the next one for many pieces.
    if (m_nextNul == kUnknown || m_nextNul < m_begin) {
        const void* nul = std::memchr(start, '\0', available);
        m_nextNul =
            nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - m_buffer.data()) : m_end;
    }
    m_pieceHadZero = m_nextNul < m_begin + consumed;
    if (m_nextNul < m_begin + textLength) {
        textLength = m_nextNul - m_begin;
    }
    m_begin += consumed;
    text = std::string_view(start, textLength);
    return true;
}

}  // namespace vantor::fileio

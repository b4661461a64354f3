#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/byte_source.h"
#include "fileio/io_error.h"

namespace vantor::fileio {

// Reads a text file the way the program's text mode does on every system: CR LF becomes LF,
// and each read returns the next line up to and including its LF, or its next 2047 characters
// when it is longer, or what is left at the end of the file. A NUL byte ends the text of the
// piece it stands in; the bytes after it, up to the end of that piece, are not returned.
// Large blocks are read and scanned at once; the pieces come out exactly as one read per line
// would give them. A file is read up to the size it had when it was opened.
class TextLineReader {
public:
    static constexpr std::size_t kMaxPiece = 2047;

    TextLineReader();

    // False when the file cannot be opened (missing, a folder, no permission).
    bool open(const std::string& path);
    // Reads from source, which must outlive the reading.
    void open(ByteSource& source);

    // The next piece's text, valid until the next call; false at the end of the text or when a
    // read fails (failed() tells which). After a failed read no further piece is returned, so a
    // piece is never cut short by a read error.
    bool next(std::string_view& text);

    // Whether the last piece held a zero byte (its text ends where that byte stood).
    bool pieceHadZero() const { return m_pieceHadZero; }
    // True when no piece follows the last one returned.
    bool atEnd() const {
        return m_begin == m_end && (m_eof || (m_source != nullptr && m_source->exhausted()));
    }

    bool failed() const { return m_error.isSet(); }
    // Why open() failed.
    const IoError& openError() const { return m_openError; }
    const IoError& error() const { return m_error; }
    // The descriptor of the file opened by path, for a lock; -1 when reading another source.
    int fd() const { return m_source == &m_file ? m_file.fd() : -1; }

private:
    void reset();
    void fill();
    bool nextAfterChecks(std::string_view& text);

    FileSource m_file;
    ByteSource* m_source = nullptr;
    std::vector<char> m_buffer;
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
    std::size_t m_begin = 0;  // first byte not yet returned
    std::size_t m_end = 0;    // end of the bytes read
    // The first NUL at or after the last search's start, m_end when there is none before it.
    std::size_t m_nextNul = kUnknown;
    bool m_eof = false;
    bool m_pieceHadZero = false;
    IoError m_error;
    IoError m_openError;
};

inline bool TextLineReader::next(std::string_view& text) {
    // The usual piece, inline: a whole window at hand, a LF early in it, and no NUL before it.
    if (m_end - m_begin > kMaxPiece && m_nextNul != kUnknown && m_nextNul >= m_begin) {
        char* start = m_buffer.data() + m_begin;
        if (const void* found = std::memchr(start, '\n', kMaxPiece)) {
            const auto lf = static_cast<std::size_t>(static_cast<const char*>(found) - start);
            if (m_nextNul > m_begin + lf) {
                const bool crlf = lf >= 1 && start[lf - 1] == '\r';
                if (crlf) {
                    start[lf - 1] = '\n';
                }
                m_begin += lf + 1;
                m_pieceHadZero = false;
                text = std::string_view(start, crlf ? lf : lf + 1);
                return true;
            }
        }
    }
    return nextAfterChecks(text);
}

// Removes trailing space, tab, CR, LF, vertical tab and form feed. It runs once for every line
// read, so it is inline, with a short way for the usual end of a byte that stays and then LF.
inline std::string_view trimTrailingWhitespace(std::string_view text) {
    const auto removed = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t size = text.size();
    if (size >= 2 && text[size - 1] == '\n' && !removed(text[size - 2])) {
        return text.substr(0, size - 1);
    }
    while (size > 0 && removed(text[size - 1])) {
        --size;
    }
    return text.substr(0, size);
}

}  // namespace vantor::fileio

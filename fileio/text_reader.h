#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/byte_marks.h"
#include "fileio/byte_source.h"
#include "fileio/io_error.h"

namespace vantor::fileio {

// What the marks say of one line, the first `length` bytes of a piece.
struct LineMarks {
    int quotes = 0;
    std::size_t separator = kNoMark;  // where the first "\" \"" wholly within the line starts
};

// The marks of one piece's text, as offsets from its start.
class PieceMarks {
public:
    PieceMarks() = default;
    PieceMarks(const ByteMarks& marks, std::size_t begin) : m_marks(marks), m_base(begin) {}

    // One pass over the words the line covers; a line nearly always covers one or two. A
    // separator or a pair counts only when its last quote lies within the line too.
    LineMarks line(std::size_t length) const {
        LineMarks result;
        if (length == 0) {
            return result;
        }
        const std::size_t from = m_base;
        const std::size_t to = m_base + length;
        const std::size_t last = (to - 1) / 64;
        std::uint64_t mask = ~std::uint64_t{0} << (from % 64);
        for (std::size_t word = from / 64;; ++word) {
            if (word == last) {
                mask &= ~std::uint64_t{0} >> (63 - (to - 1) % 64);
            }
            for (std::uint64_t q = m_marks.quotes[word] & mask; q != 0; q &= q - 1) {
                ++result.quotes;
            }
            if (result.separator == kNoMark) {
                if (const std::uint64_t sep = m_marks.separators[word] & mask; sep != 0) {
                    const std::size_t at =
                        word * 64 + static_cast<std::size_t>(__builtin_ctzll(sep));
                    // A later separator cannot end within the line when this one does not.
                    if (at + 2 < to) {
                        result.separator = at - m_base;
                    }
                }
            }
            if (word == last) {
                return result;
            }
            mask = ~std::uint64_t{0};
        }
    }
    template <typename F>
    void forEachQuote(std::size_t length, F&& f) const {
        forEachMarkIn(m_marks.quotes, m_base, m_base + length,
                      [&](std::size_t at) { f(at - m_base); });
    }
    // Each quote with another quote ten bytes on, both within length.
    template <typename F>
    void forEachQuotePair(std::size_t length, F&& f) const {
        if (length > 10) {
            forEachMarkIn(m_marks.quotePairs, m_base, m_base + length - 10,
                          [&](std::size_t at) { f(at - m_base); });
        }
    }

private:
    ByteMarks m_marks{};
    std::size_t m_base = 0;
};

// Reads entity text the way the program's text mode does on every system: CR LF becomes LF,
// and each read returns the next line up to and including its LF, or its next 2047 characters
// when it is longer, or what is left at the end. A zero byte ends the text of the piece it
// stands in; the bytes after it, up to the end of that piece, are not returned. A file is read
// up to the size it had when it was opened.
//
// Each block is marked in one pass (line feeds, zero bytes, quotes); the pieces and their quotes
// are then found from the marks, so the validator, the census, the purge and the tree never scan
// a line byte by byte to find its quotes.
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
    inline bool next(std::string_view& text);

    // The marks of the last piece's text.
    PieceMarks marks() const { return PieceMarks(m_marks, m_pieceStart); }
    // Appends the last piece's bytes as they stand in the file: its text with the CR LF or LF it
    // ended with, and any bytes after a zero byte in it. Call it before the next piece.
    void appendRawPiece(std::string& out) const {
        const char* const start = m_buffer.get() + m_pieceStart;
        if (m_pieceCrLf) {
            out.append(start, m_pieceConsumed - 2).append("\r\n", 2);
        } else {
            out.append(start, m_pieceConsumed);
        }
    }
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

private:
    void reset();
    void fill();

    FileSource m_file;
    ByteSource* m_source = nullptr;
    void allocate(std::size_t blockSize);

    // Neither is cleared when it is made: only what was read, and marked, is ever looked at.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_blockSize = 0;
    std::unique_ptr<std::uint64_t[]> m_words;  // the five kinds of marks, one after the other
    ByteMarks m_marks{};
    std::size_t m_begin = 0;  // first byte not yet returned
    std::size_t m_end = 0;    // end of the bytes read
    // The line feed marks not yet passed: the word of m_lineFeedWord without the bits before
    // m_begin. The next zero byte at or after m_begin, or kNoMark.
    std::size_t m_lineFeedWord = 0;
    std::uint64_t m_lineFeedBits = 0;
    std::size_t m_nextZero = kNoMark;
    std::size_t m_pieceStart = 0;
    std::size_t m_pieceConsumed = 0;
    bool m_pieceCrLf = false;
    bool m_eof = false;
    bool m_pieceHadZero = false;
    IoError m_error;
    IoError m_openError;
};

// Within one piece a CR LF pair can only stand at its end, since the LF ends the piece; the pair
// is turned into LF by overwriting the CR in place. It runs once for every line, so it is inline;
// only the reading and marking of a block is not.
inline bool TextLineReader::next(std::string_view& text) {
    constexpr std::size_t kWindow = kMaxPiece + 1;
    if (m_end - m_begin < kWindow && !m_eof) {
        if (m_source == nullptr) {
            return false;
        }
        while (m_end - m_begin < kWindow && !m_eof) {
            fill();
        }
    }
    // Members are read into locals first and written back before the CR is overwritten: a store
    // through char* may alias anything, and would make every member be read again.
    const std::size_t begin = m_begin;
    const std::size_t available = m_end - begin;
    if (available == 0) {
        return false;  // the end, or a failed read, which drops what was left
    }
    // The next line feed: the lowest mark not yet passed.
    std::size_t word = m_lineFeedWord;
    std::uint64_t bits = m_lineFeedBits;
    const std::size_t lastWord = (m_end - 1) / 64;
    while (bits == 0 && word < lastWord) {
        bits = m_marks.lineFeeds[++word];
    }
    char* const start = m_buffer.get() + begin;
    std::size_t textLength = std::min(available, kMaxPiece);
    std::size_t consumed = textLength;
    bool crLf = false;
    if (bits != 0) {
        const std::size_t at = word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)) - begin;
        if (at < kWindow) {
            if (at >= 1 && start[at - 1] == '\r') {
                crLf = true;
                textLength = at;
                consumed = at + 1;
            } else if (at < kMaxPiece) {
                textLength = consumed = at + 1;
            }
            if (consumed > at) {
                bits &= bits - 1;
            }
        }
    }
    m_lineFeedWord = word;
    m_lineFeedBits = bits;
    m_pieceHadZero = m_nextZero < begin + consumed;
    if (m_pieceHadZero) {
        crLf = crLf && m_nextZero >= begin + textLength;
        textLength = std::min(textLength, m_nextZero - begin);
        m_nextZero = firstMark(m_marks.zeros, begin + consumed, m_end);
    }
    m_pieceStart = begin;
    m_pieceConsumed = consumed;
    m_pieceCrLf = crLf;
    m_begin = begin + consumed;
    if (crLf) {
        start[textLength - 1] = '\n';
    }
    text = std::string_view(start, textLength);
    return true;
}

// Removes trailing space, tab, CR, LF, vertical tab and form feed.
inline std::string_view trimTrailingWhitespace(std::string_view text) {
    // One bit per byte value below 64: the white space the rule removes.
    constexpr std::uint64_t kRemoved =
        1ull << ' ' | 1ull << '\t' | 1ull << '\n' | 1ull << '\v' | 1ull << '\f' | 1ull << '\r';
    std::size_t size = text.size();
    while (size > 0) {
        const auto c = static_cast<unsigned char>(text[size - 1]);
        if (c >= 64 || ((kRemoved >> c) & 1) == 0) {
            break;
        }
        --size;
    }
    return text.substr(0, size);
}

}  // namespace vantor::fileio

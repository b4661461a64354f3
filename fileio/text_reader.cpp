#include "fileio/text_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vantor::fileio {

namespace {
// Blocks start small, so that a small text costs little, and grow while the text goes on, up to a
// size whose block and marks (five words for every 64 bytes) stay in the processor's cache and
// cost few fresh pages.
constexpr std::size_t kFirstBlockSize = 64 * 1024;
constexpr std::size_t kBlockSize = 256 * 1024;
constexpr int kMarkKinds = 5;
}  // namespace

TextLineReader::TextLineReader() = default;

void TextLineReader::allocate(std::size_t blockSize) {
    m_blockSize = blockSize;
    // Room for a whole last chunk of 64 bytes past the block.
    m_buffer = std::make_unique_for_overwrite<char[]>(blockSize + 64);
    const std::size_t words = (blockSize + 64) / 64 + 1;
    m_words = std::make_unique_for_overwrite<std::uint64_t[]>(words * kMarkKinds);
    std::uint64_t* const base = m_words.get();
    m_marks = {base, base + words, base + 2 * words, base + 3 * words, base + 4 * words};
}

void TextLineReader::reset() {
    m_source = nullptr;
    m_error = {};
    m_openError = {};
    m_begin = m_end = 0;
    m_lineFeedWord = 0;
    m_lineFeedBits = 0;
    m_nextZero = kNoMark;
    m_pieceStart = 0;
    m_pieceConsumed = 0;
    m_pieceCrLf = false;
    m_eof = false;
    m_pieceHadZero = false;
    if (m_blockSize == 0) {
        allocate(kFirstBlockSize);
    }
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

// Moves what is left to the front, reads the next block behind it and marks the whole buffer;
// what is left is less than a window, so marking it again costs next to nothing.
void TextLineReader::fill() {
    const std::size_t left = m_end - m_begin;
    if (m_end == m_blockSize && m_blockSize < kBlockSize) {
        // The last read filled the block: the text is long, so take larger steps.
        const std::vector<char> kept(m_buffer.get() + m_begin, m_buffer.get() + m_end);
        allocate(std::min(kBlockSize, m_blockSize * 4));
        std::copy(kept.begin(), kept.end(), m_buffer.get());
    } else if (m_begin > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, left);
    }
    m_begin = 0;
    m_end = left;
    const std::int64_t got = m_source->read(m_buffer.get() + m_end, m_blockSize - m_end);
    if (got < 0) {
        m_error = m_source->error();
        if (!m_error.isSet()) {
            m_error = IoError{"", EIO};
        }
        // What was left ends at the failed read: no piece is cut short by it.
        m_end = 0;
    }
    if (got <= 0) {
        m_eof = true;
    } else {
        m_end += static_cast<std::size_t>(got);
    }
    // The last word is marked whole: its bytes past the end are set first, so that the marking
    // never looks at a byte nobody wrote.
    std::memset(m_buffer.get() + m_end, ' ', 64);
    markBytes(m_buffer.get(), m_end, m_marks);
    m_lineFeedWord = 0;
    m_lineFeedBits = m_end == 0 ? 0 : m_marks.lineFeeds[0];
    m_nextZero = firstMark(m_marks.zeros, 0, m_end);
}

}  // namespace vantor::fileio

/*
 * Hands out the bytes of a file, of a part of one or of a block of memory, front to back. Both
 * file sources go through readRange(), which advances their offset and stores the first error,
 * after which each read returns -1. A rewritten file is noticed only by a read made at the end, so
 * a caller that stops at exhausted() skips that check.
 */
#include "fileio/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vantor::fileio {

bool FileSource::open(const std::string& path) {
    m_error = {};
    // Equal offsets keep exhausted() true if the open below fails.
    m_offset = m_end = 0;
    m_file = nullptr;
    m_ownFile = InputFile::open(path, &m_error);
    if (!m_ownFile) {
        if (!m_error.isSet()) {
            m_error = IoError{path, EIO};
        }
        return false;
    }
    // m_file now points into m_ownFile, so both live and end with this object.
    open(*m_ownFile);
    return true;
}

void FileSource::open(const InputFile& file) {
    m_error = {};
    m_offset = 0;
    m_endChecked = false;
    m_file = &file;
    m_end = file.size();
}

namespace {

// The next bytes of file from offset up to end, for both file sources; file is only looked at
// while there are bytes left to read.
std::int64_t readRange(const InputFile* file, std::int64_t& offset, std::int64_t end,
                       bool& endChecked, IoError& error, char* buffer, std::size_t size) {
    if (error.isSet()) {
        return -1;
    }
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(end - offset, static_cast<std::int64_t>(size)));
    if (want == 0) {
        // At the end, once: a file rewritten meanwhile gave bytes of two versions.
        if (!endChecked && size > 0) {
            // Set before the check, so later reads at the end return 0 without another fstat(); a
            // failed check is remembered in error instead.
            endChecked = true;
            if (!file->unchangedSinceOpen()) {
                error = IoError{file->path(), kChangedWhileRead};
                return -1;
            }
        }
        return 0;
    }
    const std::int64_t got = file->readAt(buffer, want, offset);
    if (got < 0) {
        error = IoError{file->path(), errno};
        return -1;
    }
    // readAt() already retries short reads, so fewer bytes mean the file ended early. The offset
    // stays put and the partial bytes are not reported.
    if (got < static_cast<std::int64_t>(want)) {
        error = IoError{file->path(), kShrankWhileRead};
        return -1;
    }
    offset += got;
    return got;
}

}  // namespace

std::int64_t FileSource::read(char* buffer, std::size_t size) {
    return readRange(m_file, m_offset, m_end, m_endChecked, m_error, buffer, size);
}

std::int64_t FileRangeSource::read(char* buffer, std::size_t size) {
    return readRange(m_file, m_offset, m_end, m_endChecked, m_error, buffer, size);
}

std::int64_t MemorySource::read(char* buffer, std::size_t size) {
    const std::size_t n = std::min(size, m_rest.size());
    // Covers both the end and a size of 0, and keeps memcpy() from seeing the null data of an
    // empty view.
    if (n == 0) {
        return 0;
    }
    std::memcpy(buffer, m_rest.data(), n);
    m_rest.remove_prefix(n);
    return static_cast<std::int64_t>(n);
}

}  // namespace vantor::fileio

#include "fileio/byte_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fileio/binary_file.h"

namespace vantor::fileio {

bool FileSource::open(const std::string& path) {
    m_path = path;
    m_error = {};
    m_remaining = 0;
    m_fd = openRegularFile(path, &m_error);
    if (!m_fd.valid()) {
        if (!m_error.isSet()) {
            m_error = IoError{path, EIO};
        }
        return false;
    }
    struct stat st {};
    if (::fstat(m_fd.get(), &st) != 0) {
        m_error = IoError{path, errno};
        m_fd.reset();
        return false;
    }
    m_remaining = static_cast<std::int64_t>(st.st_size);
    return true;
}

std::int64_t FileSource::read(char* buffer, std::size_t size) {
    if (m_error.isSet()) {
        return -1;
    }
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(m_remaining, static_cast<std::int64_t>(size)));
    if (want == 0) {
        return 0;
    }
    ssize_t got = 0;
    do {
        got = ::read(m_fd.get(), buffer, want);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        m_error = IoError{m_path, errno};
        return -1;
    }
    // A file cut short while it is read simply ends early.
    m_remaining = got == 0 ? 0 : m_remaining - got;
    return got;
}

std::int64_t MemorySource::read(char* buffer, std::size_t size) {
    const std::size_t n = std::min(size, m_rest.size());
    if (n == 0) {
        return 0;
    }
    std::memcpy(buffer, m_rest.data(), n);
    m_rest.remove_prefix(n);
    return static_cast<std::int64_t>(n);
}

}  // namespace vantor::fileio

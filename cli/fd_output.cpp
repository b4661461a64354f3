/*
 * Gathers output in a buffer and passes it to a file descriptor when the buffer fills, on a flush
 * and on destruction. Every path ends in writeAll, which remembers the first errno and refuses all
 * later writes.
 */
#include "cli/fd_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantor::cli {

FdOutput::FdOutput(int fd, std::size_t bufferSize) : m_fd(fd), m_buffer(bufferSize + 1) {
    // One byte held back, so overflow always has room for the byte it is given.
    setp(m_buffer.data(), m_buffer.data() + bufferSize);
}

// A failure in this last write can no longer be read through error(), so flush before asking for
// it.
FdOutput::~FdOutput() {
    drain();
}

bool FdOutput::writeAll(const char* bytes, std::size_t size) {
    if (m_error != 0) {
        return false;
    }
    // write may take only part of the bytes, so the loop goes on from where it stopped; an
    // interrupted call is repeated.
    while (size > 0) {
        const ssize_t written = ::write(m_fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_error = errno;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool FdOutput::drain() {
    const auto pending = static_cast<std::size_t>(pptr() - pbase());
    // Resetting the pointers leaves the bytes in place for writeAll. If that fails, they are
    // dropped, not kept for another try.
    setp(m_buffer.data(), m_buffer.data() + (m_buffer.size() - 1));
    return writeAll(m_buffer.data(), pending);
}

FdOutput::int_type FdOutput::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return drain() ? traits_type::not_eof(c) : traits_type::eof();
}

std::streamsize FdOutput::xsputn(const char* bytes, std::streamsize count) {
    const auto size = static_cast<std::size_t>(count);
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), bytes, size);
        pbump(static_cast<int>(count));
        return count;
    }
    if (!drain()) {
        return 0;
    }
    // With a buffer of 8 holding 3 bytes, 6 more do not fit: the 3 are written and the 6 buffered.
    // A block of 8 or more is written directly, after the pending bytes to keep the order.
    if (size < m_buffer.size() - 1) {
        std::memcpy(pptr(), bytes, size);
        pbump(static_cast<int>(count));
        return count;
    }
    return writeAll(bytes, size) ? count : 0;
}

int FdOutput::sync() {
    return drain() ? 0 : -1;
}

}  // namespace vantor::cli

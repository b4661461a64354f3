/*
 * Keeps the first failed write or close as a lasting error: later writes are refused, and close
 * returns false even if the descriptor itself closes well.
 */
#include "bench/output_file.h"

#include <fcntl.h>

#include <cerrno>

#include "fileio/binary_file.h"

namespace vantor::bench {

std::optional<OutputFile> OutputFile::create(const std::string& path, fileio::IoError* error) {
    fileio::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        if (error) {
            *error = fileio::IoError{path, errno};
        }
        return std::nullopt;
    }
    OutputFile file;
    file.m_fd = std::move(fd);
    file.m_path = path;
    return file;
}

bool OutputFile::write(const char* data, std::size_t size) {
    if (m_error.isSet()) {
        return false;
    }
    if (!m_fd.valid() || !fileio::writeAll(m_fd.get(), data, size)) {
        // With no open descriptor no system call was made, so errno would say nothing about this
        // write.
        m_error = fileio::IoError{m_path, m_fd.valid() ? errno : EBADF};
        return false;
    }
    return true;
}

bool OutputFile::close() {
    // The descriptor is closed even after a failed write, whose error is kept.
    if (!m_fd.close() && !m_error.isSet()) {
        m_error = fileio::IoError{m_path, errno};
    }
    return !m_error.isSet();
}

}  // namespace vantor::bench

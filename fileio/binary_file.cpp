/*
 * Opens regular files for reading, reads them at given offsets and writes whole buffers to
 * descriptors. InputFile::open() goes through openRegularFile(), which turns away anything but a
 * regular file, and then adopt(), which records size, identity and time of last change.
 * unchangedSinceOpen() holds a fresh fstat() against that record. The opening functions report
 * through an optional IoError, while readAt() and writeAll() leave the reason in errno.
 */
#include "fileio/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vantor::fileio {

UniqueFd openRegularFile(const std::string& path, IoError* error) {
    auto fail = [&](int code) {
        if (error) {
            *error = IoError{path, code};
        }
        return UniqueFd();
    };
    if (path.empty()) {
        return fail(ENOENT);
    }
    // Non-blocking, so that a named pipe without a writer does not hang the open.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        return fail(errno);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return fail(errno);
    }
    // The descriptor is asked, not the path, so a rename after the open cannot make the answer
    // describe another file.
    if (!S_ISREG(st.st_mode)) {
        return fail(S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile);
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

namespace {

std::int64_t nanosecondsOf(const timespec& time) {
    // The seconds are widened before they are multiplied: 2 s and 5 ns give 2'000'000'005.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

std::optional<InputFile> InputFile::open(const std::string& path, IoError* error) {
    UniqueFd fd = openRegularFile(path, error);
    if (!fd.valid()) {
        return std::nullopt;
    }
    return adopt(std::move(fd), path, error);
}

std::optional<InputFile> InputFile::adopt(UniqueFd fd, const std::string& path, IoError* error) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        if (error) {
            *error = IoError{path, errno};
        }
        return std::nullopt;
    }
    InputFile file;
    file.m_fd = std::move(fd);
    file.m_path = path;
    file.m_size = static_cast<std::int64_t>(st.st_size);
    file.m_identity = FileIdentity{st.st_dev, st.st_ino};
    file.m_modified = nanosecondsOf(st.st_mtim);
    return file;
}

bool InputFile::unchangedSinceOpen() const {
    struct stat st {};
    if (::fstat(m_fd.get(), &st) != 0) {
        return true;  // nothing tells otherwise; the reads themselves report failures
    }
    const auto size = static_cast<std::int64_t>(st.st_size);
    // With 100 bytes at open, 120 bytes pass whatever the time says, 100 pass only with the old
    // time, and 80 fail.
    return size > m_size || (size == m_size && nanosecondsOf(st.st_mtim) == m_modified);
}

std::int64_t InputFile::readAt(void* buffer, std::size_t size, std::int64_t offset) const {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // pread() leaves the descriptor's own position alone, so readers of different parts can
        // share one descriptor.
        const ssize_t got = ::pread(m_fd.get(), out + done, size - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (put == 0) {
            // A write that takes nothing sets no errno, so the caller is given one here; trying
            // again could loop forever.
            errno = EIO;
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace vantor::fileio

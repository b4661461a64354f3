#include "fileio/safe_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantor::fileio {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a chain of symbolic links to the path that will really be replaced; the final target
// need not exist yet (a dangling link is written through as well).
std::string resolveLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return current;
        }
        std::vector<char> target(static_cast<std::size_t>(PATH_MAX) + 1);
        const ssize_t len = ::readlink(current.c_str(), target.data(), target.size() - 1);
        if (len <= 0) {
            return current;
        }
        std::string next(target.data(), static_cast<std::size_t>(len));
        if (next.front() != '/') {
            next = folderOf(current) + "/" + next;
        }
        current = next;
    }
    return current;
}

unsigned currentUmask() {
    const mode_t old = ::umask(022);
    ::umask(old);
    return old;
}

void syncFolder(const std::string& folder) {
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) {
        ::fsync(dir.get());
    }
}

}  // namespace

SafeReplacement::~SafeReplacement() {
    abandon();
}

bool SafeReplacement::fail(const std::string& path, int code) {
    if (!m_error.isSet()) {
        m_error = IoError{path, code == 0 ? EIO : code};
    }
    return false;
}

bool SafeReplacement::begin(const std::string& targetPath) {
    m_target = resolveLinks(targetPath);
    struct stat st {};
    if (::stat(m_target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return fail(targetPath, EISDIR);
        }
        if (!S_ISREG(st.st_mode)) {
            // A device or a pipe cannot be replaced by renaming a file over it.
            return fail(targetPath, kNotARegularFile);
        }
        m_mode = st.st_mode & 07777;
    } else {
        m_mode = 0666 & ~currentUmask();
    }
    // An unnamed file first: if the process dies before the rename, nothing is left behind.
    // Naming it later goes through /proc; without /proc a named temporary file is used.
    const int unnamed =
        ::access("/proc/self/fd", F_OK) == 0
            ? ::open(folderOf(m_target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
            : (errno = EOPNOTSUPP, -1);
    if (unnamed >= 0) {
        m_fd.reset(unnamed);
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        std::string pattern = tempPattern();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            return fail(targetPath, errno);
        }
        m_fd.reset(fd);
        m_tempPath = name.data();
    } else {
        return fail(targetPath, errno);
    }
    m_buffer.reserve(kBufferSize);
    m_position = 0;
    return true;
}

bool SafeReplacement::flushBuffer() {
    if (m_buffer.empty()) {
        return !failed();
    }
    const bool ok = writeAll(m_fd.get(), m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return ok ? !failed() : fail(m_target, errno);
}

bool SafeReplacement::write(const char* data, std::size_t size) {
    if (failed() || !m_fd.valid()) {
        return fail(m_target, EBADF);
    }
    if (m_buffer.size() + size > kBufferSize) {
        if (!flushBuffer()) {
            return false;
        }
        if (size >= kBufferSize) {
            if (!writeAll(m_fd.get(), data, size)) {
                return fail(m_target, errno);
            }
            m_position += static_cast<std::int64_t>(size);
            return true;
        }
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
    m_position += static_cast<std::int64_t>(size);
    return true;
}

bool SafeReplacement::writeZeros(std::int64_t count) {
    static const std::vector<char> zeros(64 * 1024, '\0');
    while (count > 0) {
        const auto chunk = static_cast<std::size_t>(
            std::min<std::int64_t>(count, static_cast<std::int64_t>(zeros.size())));
        if (!write(zeros.data(), chunk)) {
            return false;
        }
        count -= static_cast<std::int64_t>(chunk);
    }
    return true;
}

bool SafeReplacement::writeAt(std::int64_t offset, const char* data, std::size_t size) {
    if (failed() || !m_fd.valid() || !flushBuffer()) {
        return fail(m_target, EBADF);
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(m_fd.get(), data + done, size - done,
                                     static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return fail(m_target, put < 0 ? errno : EIO);
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool SafeReplacement::copyFrom(const InputFile& source, std::int64_t offset, std::int64_t size) {
    if (failed() || !m_fd.valid() || !flushBuffer()) {
        return fail(m_target, EBADF);
    }
    // Small pieces go through the buffer; large ones are copied by the kernel.
    if (size < static_cast<std::int64_t>(kBufferSize / 4)) {
        std::vector<char> piece(static_cast<std::size_t>(size));
        const std::int64_t got = source.readAt(piece.data(), piece.size(), offset);
        if (got != size) {
            return fail(source.path(), got < 0 ? errno : EIO);
        }
        return write(piece.data(), piece.size());
    }
    off_t in = static_cast<off_t>(offset);
    std::int64_t left = size;
    while (left > 0) {
        const ssize_t moved = ::copy_file_range(source.fd(), &in, m_fd.get(), nullptr,
                                                static_cast<std::size_t>(left), 0);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved <= 0) {
            break;
        }
        left -= moved;
        m_position += moved;
    }
    if (left == 0) {
        return true;
    }
    // Not every file system copies in the kernel (or the source came up short): read and write.
    std::vector<char> chunk(kBufferSize);
    while (left > 0) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(kBufferSize)));
        const std::int64_t got = source.readAt(chunk.data(), want, in);
        if (got <= 0) {
            return fail(source.path(), got < 0 ? errno : EIO);
        }
        if (!writeAll(m_fd.get(), chunk.data(), static_cast<std::size_t>(got))) {
            return fail(m_target, errno);
        }
        in += static_cast<off_t>(got);
        left -= got;
        m_position += got;
    }
    return true;
}

bool SafeReplacement::commit() {
    if (!m_fd.valid()) {
        return fail(m_target, EBADF);
    }
    if (!flushBuffer()) {
        abandon();
        return false;
    }
    if (::fchmod(m_fd.get(), m_mode) != 0) {
        fail(m_target, errno);
    } else if (::fsync(m_fd.get()) != 0) {
        fail(m_target, errno);
    }
    if (!failed() && m_tempPath.empty()) {
        giveName();
    }
    if (!m_fd.close() && !failed()) {
        fail(m_target, errno);
    }
    if (failed()) {
        abandon();
        return false;
    }
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0) {
        fail(m_target, errno);
        abandon();
        return false;
    }
    m_tempPath.clear();
    syncFolder(folderOf(m_target));
    return true;
}

std::string SafeReplacement::tempPattern() const {
    return folderOf(m_target) + "/." + baseNameOf(m_target) + ".XXXXXX";
}

// Links the unnamed file into the target's folder under a fresh hidden name, for the rename.
bool SafeReplacement::giveName() {
    static unsigned counter = 0;
    const std::string procPath = "/proc/self/fd/" + std::to_string(m_fd.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = tempPattern();
        name.resize(name.size() - 6);
        name += std::to_string(::getpid()) + "-" + std::to_string(++counter);
        if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            ::linkat(m_fd.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
            m_tempPath = name;
            return true;
        }
        if (errno != EEXIST) {
            return fail(m_target, errno);
        }
    }
    return fail(m_target, EEXIST);
}

void SafeReplacement::abandon() {
    m_fd.reset();
    m_buffer.clear();
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

}  // namespace vantor::fileio

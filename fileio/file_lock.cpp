#include "fileio/file_lock.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <thread>

namespace vantor::fileio {

namespace {

FileStamp stampFrom(const struct stat& st) {
    return {FileIdentity{st.st_dev, st.st_ino}, static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

LockResult lockWhileCurrent(int fd, const std::string& path, std::chrono::milliseconds wait,
                            IoError& error) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EBADF || errno == EINVAL) {
            break;  // no locks here: the check before the replacement still guards the file
        }
        if (errno != EWOULDBLOCK) {
            error = IoError{path, errno};
            return LockResult::Failed;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return LockResult::Busy;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto held = stampOfOpen(fd);
    if (!held) {
        error = IoError{path, errno};
        return LockResult::Failed;
    }
    const auto named = stampOf(path);
    if (!named) {
        if (errno == ENOENT) {
            return LockResult::Replaced;
        }
        error = IoError{path, errno};
        return LockResult::Failed;
    }
    return held->identity == named->identity ? LockResult::Locked : LockResult::Replaced;
}

std::optional<FileStamp> stampOfOpen(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return std::nullopt;
    }
    return stampFrom(st);
}

std::optional<FileStamp> stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return stampFrom(st);
}

}  // namespace vantor::fileio

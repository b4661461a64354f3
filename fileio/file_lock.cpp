/*
 * Takes an exclusive flock() by polling, then checks that the path still leads to the locked file,
 * since a rename can swap it during the wait. lockForChange() drives this: it opens the file,
 * locks it, compares sizes and starts over with a fresh open when the file was swapped or resized.
 * The stamp it hands out is taken under the lock, so later checks compare against that state.
 */
#include "fileio/file_lock.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace vantor::fileio {

namespace {

// How often a lock follows a file that was replaced while it waited, before it gives up.
constexpr int kLockAttempts = 100;

// Whole seconds and the rest become one number: 2 s and 5 ns give 2000000005.
FileStamp stampFrom(const struct stat& st) {
    return {FileIdentity{st.st_dev, st.st_ino}, static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

LockResult lockWhileCurrent(int fd, const std::string& path, std::chrono::milliseconds wait,
                            IoError& error) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // flock() has no timeout, so a non-blocking try is repeated about every 10 ms until the
    // deadline.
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
        // Tested after a try, so a wait of zero still makes one attempt.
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
        // A name that is gone counts as replaced, so lockForChange() opens it again and reports
        // what that gives.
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

ChangeLock lockForChange(const std::string& path, std::optional<InputFile>& file, FileStamp& stamp,
                         IoError& error, std::chrono::milliseconds wait) {
    // One deadline covers all attempts: after 4 s of a 10 s wait, the next one gets 6 s.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (int attempt = 0; attempt <= kLockAttempts; ++attempt) {
        file = InputFile::open(path, &error);
        if (!file) {
            return ChangeLock::Failed;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        switch (lockWhileCurrent(file->fd(), path, std::max(left, std::chrono::milliseconds(0)),
                                 error)) {
            case LockResult::Locked:
                if (const auto now = stampOfOpen(file->fd())) {
                    // Written in place while this one waited: open it again, so that the file is
                    // read to the size it has now, under the lock.
                    if (now->size != file->size()) {
                        continue;
                    }
                    stamp = *now;
                    return ChangeLock::Locked;
                }
                error = IoError{path, errno};
                file.reset();
                return ChangeLock::Failed;
            case LockResult::Failed:
                file.reset();
                return ChangeLock::Failed;
            // Leaves only the switch; the break after it ends the loop, whereas continue starts
            // another pass.
            case LockResult::Busy:
                break;
            case LockResult::Replaced:
                continue;
        }
        break;
    }
    // Reached on a timeout or after 101 swapped or resized files (attempts 0 to 100); both count
    // as busy.
    file.reset();
    error = IoError{path, kFileBusy};
    return ChangeLock::Busy;
}

}  // namespace vantor::fileio

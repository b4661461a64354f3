#include "entities/entity_file_lock.h"

#include <cerrno>
#include <chrono>

namespace vantor::entities {

namespace {
// How long a change waits for another change of the same file, and how often it follows a file
// that was replaced while it waited.
constexpr std::chrono::milliseconds kLockWait{10'000};
constexpr int kLockAttempts = 100;
}  // namespace

EntityFileLock lockEntityFile(const std::string& path, std::optional<fileio::InputFile>& lock,
                              fileio::FileStamp& stamp, fileio::IoError& error) {
    for (int attempt = 0; attempt <= kLockAttempts; ++attempt) {
        lock = fileio::InputFile::open(path, &error);
        if (!lock) {
            return EntityFileLock::Failed;
        }
        switch (fileio::lockWhileCurrent(lock->fd(), path, kLockWait, error)) {
            case fileio::LockResult::Locked:
                if (const auto now = fileio::stampOfOpen(lock->fd())) {
                    stamp = *now;
                    return EntityFileLock::Locked;
                }
                error = fileio::IoError{path, errno};
                return EntityFileLock::Failed;
            case fileio::LockResult::Failed:
                return EntityFileLock::Failed;
            case fileio::LockResult::Busy:
                return EntityFileLock::Busy;
            case fileio::LockResult::Replaced:
                break;
        }
    }
    return EntityFileLock::Busy;
}

}  // namespace vantor::entities

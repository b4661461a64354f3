#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "fileio/file_identity.h"
#include "fileio/io_error.h"

namespace vantor::fileio {

enum class LockResult {
    Locked,    // fd holds the lock and path still names its file
    Replaced,  // path names another file now (a writer replaced it meanwhile): open it again
    Busy,      // another process held the lock for the whole wait
    Failed,    // error says why
};

// Takes an exclusive advisory lock on fd, a file opened through path, so that two writers that
// read, change and replace one file take turns instead of losing an update. The lock goes with
// the descriptor's close. A file system without locks counts as locked: the caller's check that
// the file is unchanged before it replaces it still holds.
LockResult lockWhileCurrent(int fd, const std::string& path, std::chrono::milliseconds wait,
                            IoError& error);

// Which file, of what size, last changed when: enough to tell that nobody wrote it since.
struct FileStamp {
    FileIdentity identity;
    std::int64_t size = 0;
    std::int64_t mtimeNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOfOpen(int fd);
std::optional<FileStamp> stampOf(const std::string& path);  // follows symbolic links

}  // namespace vantor::fileio

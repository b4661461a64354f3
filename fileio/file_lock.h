#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "fileio/binary_file.h"
#include "fileio/file_identity.h"
#include "fileio/io_error.h"

namespace vantor::fileio {

// Every command that replaces a file holds the file's lock from before it reads the file until
// it has renamed the new one over it, so that two such commands take turns instead of losing
// one's change. The lock is an exclusive flock() on the open file; other programs do not take
// it, which is why the replacement also checks the file's stamp right before the rename.

// How long a command waits for another command to finish with the same file.
constexpr std::chrono::milliseconds kFileLockWait{10'000};

enum class LockResult {
    Locked,    // fd holds the lock and path still names its file
    Replaced,  // path names another file now (a writer replaced it meanwhile): open it again
    Busy,      // another process held the lock for the whole wait
    Failed,    // error says why
};

// Takes the exclusive lock on fd, a file opened through path. The lock goes with the
// descriptor's close. A file system without locks counts as locked: the check of the stamp
// before the replacement still guards the file.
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

enum class ChangeLock { Locked, Busy, Failed };

// Opens the file at path for reading and takes its lock, following the file when another writer
// replaces it while this one waits. On Locked, file holds the file (the lock goes when it
// closes): read it through that descriptor, and give stamp, what the file was when locked, to
// SafeReplacement::commitIfUnchanged. On Busy or Failed, error names the file and says why.
ChangeLock lockForChange(const std::string& path, std::optional<InputFile>& file, FileStamp& stamp,
                         IoError& error, std::chrono::milliseconds wait = kFileLockWait);

}  // namespace vantor::fileio

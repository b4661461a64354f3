#pragma once

#include <optional>
#include <string>

#include "fileio/binary_file.h"
#include "fileio/file_lock.h"
#include "fileio/io_error.h"

namespace vantor::entities {

enum class EntityFileLock { Locked, Busy, Failed };

// Opens the entity file at path and locks it for a read, change and replace that no other such
// change can interleave; follows the file when another writer replaces it while this one waits.
// On Locked, lock holds the file (the lock goes when it closes) and stamp says what the file was
// then.
EntityFileLock lockEntityFile(const std::string& path, std::optional<fileio::InputFile>& lock,
                              fileio::FileStamp& stamp, fileio::IoError& error);

}  // namespace vantor::entities

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fileio/file_identity.h"
#include "fileio/io_error.h"
#include "fileio/unique_fd.h"

namespace vantor::fileio {

// A regular file opened for reading. Directories and other non-files do not open.
class InputFile {
public:
    static std::optional<InputFile> open(const std::string& path, IoError* error = nullptr);
    // A file this program made and holds open without a path (a member unpacked from an
    // archive), named in messages as name.
    static std::optional<InputFile> adopt(UniqueFd fd, const std::string& name,
                                          IoError* error = nullptr);

    int fd() const { return m_fd.get(); }
    const std::string& path() const { return m_path; }
    std::int64_t size() const { return m_size; }
    FileIdentity identity() const { return m_identity; }
    // The time of its last change when it was opened, in nanoseconds.
    std::int64_t modifiedAtOpen() const { return m_modified; }
    // True when the file still has the size and the time of last change it had when it was
    // opened, so that what was read of it is one version of it. A file that grew counts as
    // unchanged: what it had at open is still there.
    bool unchangedSinceOpen() const;

    // Reads up to size bytes at offset; fewer at the end of the file. -1 on a read error.
    std::int64_t readAt(void* buffer, std::size_t size, std::int64_t offset) const;

private:
    InputFile() = default;
    UniqueFd m_fd;
    std::string m_path;
    std::int64_t m_size = 0;
    std::int64_t m_modified = 0;
    FileIdentity m_identity;
};

// Opens a regular file for reading; anything else (a folder, a pipe, a device that never ends)
// is refused without blocking.
UniqueFd openRegularFile(const std::string& path, IoError* error = nullptr);

// Writes all of a buffer to a descriptor, retrying short writes; false with errno set.
bool writeAll(int fd, const char* data, std::size_t size);

}  // namespace vantor::fileio

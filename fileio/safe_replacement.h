#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fileio/binary_file.h"
#include "fileio/file_identity.h"
#include "fileio/io_error.h"
#include "fileio/unfinished_files.h"
#include "fileio/unique_fd.h"

namespace vantor::fileio {

// Replaces a file as a whole or not at all. The new content goes to a temporary file in the
// target's folder: an unnamed one where the system has them, else one created exclusively as
// ".<target>.vantor-unfinished-XXXXXX" and removed on SIGINT, SIGTERM and SIGHUP. commit()
// flushes it to disk and renames it over the target. Until then, and after any failure, the
// target is as it was.
//
// The replaced file keeps its permission bits, and its owner, group and extended attributes
// (ACLs included) as far as the system lets this user set them. A new file gets the mode the
// umask (or the folder's default ACL) gives. A symbolic link is written through: the file it
// names is replaced, and a loop of links fails with ELOOP. A target that exists and that the user
// could not open for writing is refused, although the folder would allow the rename. Like every
// all-or-nothing save, the new file is a new inode: another hard link to the old one keeps the
// old content.
class SafeReplacement {
public:
    SafeReplacement() = default;
    SafeReplacement(const SafeReplacement&) = delete;
    SafeReplacement& operator=(const SafeReplacement&) = delete;
    ~SafeReplacement();

    // Resolves the target and creates the temporary file; false with error() set (naming
    // targetPath) when the target cannot be replaced or the file cannot be made.
    [[nodiscard]] bool begin(const std::string& targetPath);

    // Each write returns whether it and every write before it succeeded: once one fails, every
    // later call fails and commit() returns false with the first error.
    [[nodiscard]] bool write(const char* data, std::size_t size);
    // Appends size bytes of source from offset, by the kernel's copy where it can.
    [[nodiscard]] bool copyFrom(const InputFile& source, std::int64_t offset, std::int64_t size);
    [[nodiscard]] bool writeZeros(std::int64_t count);
    // Takes back what was written after position, so that a writer can hand over text it may
    // still drop without holding it all in memory.
    [[nodiscard]] bool truncateTo(std::int64_t position);

    // Bytes written so far: the size the new file will have.
    std::int64_t position() const { return m_position; }

    // False with error() set on any failure. If replaced() is false then, the target is as it
    // was. If replaced() is true, the rename was done but the folder could not be flushed to
    // disk: the target holds the new content, yet a crash could still bring back the old one;
    // tell the user the file was written but may not be safely on disk, not that it is unchanged.
    [[nodiscard]] bool commit();
    // Gives up: the temporary file goes, the target stays as it was.
    void abandon();

    bool failed() const { return m_error.isSet(); }
    const IoError& error() const { return m_error; }
    // True when that first error was a read of the source that copyFrom() was given, not a
    // write: the caller knows which file failed without comparing names.
    bool sourceFailed() const { return m_sourceFailed; }
    // True once commit() has renamed the new file over the target.
    bool replaced() const { return m_replaced; }
    // The file that will be replaced: the target, or the file its symbolic link names.
    const std::string& resolvedTarget() const { return m_target; }
    // The identity of the existing file that commit() will replace, from the descriptor begin()
    // opened rather than a second look at the path, so that a caller can refuse a target that is
    // one of its inputs without a link swapped in between fooling it. None for a new file.
    std::optional<FileIdentity> targetIdentity() const { return m_identity; }

private:
    bool flushBuffer();
    void startWriteBack();
    bool createNamedFile();
    bool finishFile();
    bool giveName();
    bool copyToNamedFile(int linkError);
    std::string tempName() const;
    bool fail(const std::string& path, int code);
    bool failSource(const InputFile& source, int code);

    std::string m_target;
    std::string m_tempPath;
    UnfinishedFile m_unfinished;
    UniqueFd m_fd;
    UniqueFd m_existing;  // the old file, open for writing to prove the user may replace it
    std::optional<FileIdentity> m_identity;
    unsigned m_createMode = 0;
    std::vector<char> m_buffer;
    std::int64_t m_position = 0;
    std::int64_t m_writeBackFrom = 0;
    bool m_replaced = false;
    bool m_sourceFailed = false;
    IoError m_error;
};

// Stand-ins for systems the tests do not run on; both are off in the programs.
struct ReplacementTestHooks {
    // As where unnamed temporary files do not exist: begin() creates a named one.
    bool namedTemporaryFiles = false;
    // Errors that the next attempts to name an unnamed temporary file fail with, in order.
    std::vector<int> linkErrors;
};
ReplacementTestHooks& replacementTestHooks();

}  // namespace vantor::fileio

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fileio/binary_file.h"
#include "fileio/file_identity.h"
#include "fileio/file_lock.h"
#include "fileio/io_error.h"
#include "fileio/unfinished_files.h"
#include "fileio/unique_fd.h"

namespace vantor::fileio {

// Whether a symbolic link at the target's last component is written through.
enum class TargetLink {
    Follow,  // the file the link names is replaced
    Refuse,  // kSymbolicLink: an output the tool creates in a shared folder goes nowhere else
};

enum class TargetLock {
    Take,          // begin() locks an existing target, waiting for another command to finish
    HeldByCaller,  // the caller holds the target's lock already, from before it read the file
};

// Replaces a file as a whole or not at all. The new content goes to a temporary file in the
// target's folder: an unnamed one where the system has them, else one created exclusively as
// ".<target>.vantor-unfinished-XXXXXX" and removed on SIGINT, SIGTERM and SIGHUP. commit()
// flushes it to disk and renames it over the target. Until then, and after any failure, the
// target is as it was.
//
// An existing target is locked (fileio/file_lock.h) from begin() to the end, so that commands
// that replace one file take turns. A command that reads the file, changes it and replaces it
// takes the lock itself before it reads (lockForChange), begins with TargetLock::HeldByCaller
// and ends with commitIfUnchanged(), which checks after the flush, right before the rename,
// that nobody wrote or replaced the file meanwhile. A program that takes no lock and opens the
// file to write it can then only slip in between that last check and the rename; one that holds
// the old file open across the rename writes to a file that no longer has the name, which no
// rename can prevent.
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

    // Resolves the target, locks it (see TargetLock) and creates the temporary file; false with
    // error() set (naming targetPath) when the target cannot be replaced, another command held
    // its lock for the whole wait (kFileBusy), or the file cannot be made.
    // With TargetLink::Refuse a target that is a symbolic link is refused, and one planted after
    // begin() is itself renamed over, never written through.
    [[nodiscard]] bool begin(const std::string& targetPath, TargetLock lock = TargetLock::Take,
                             TargetLink link = TargetLink::Follow);

    // Writes into a file that no path names, in folder (in memory where the folder's file system
    // has no such files), instead: for a caller that puts the bytes somewhere else whole (a member
    // of a new archive); name only names it in errors. commit() then only finishes the writes, and
    // takeUnnamedFile() hands the file over. The file goes with the last descriptor of it.
    [[nodiscard]] bool beginUnnamed(const std::string& folder, const std::string& name);
    // After such a commit(): the file written, to be read from its start.
    std::optional<InputFile> takeUnnamedFile();
    bool unnamed() const { return m_unnamed; }

    // Each write returns whether it and every write before it succeeded: once one fails, every
    // later call fails and commit() returns false with the first error.
    [[nodiscard]] bool write(const char* data, std::size_t size);
    // Appends size bytes of source from offset, by the kernel's copy where it can.
    [[nodiscard]] bool copyFrom(const InputFile& source, std::int64_t offset, std::int64_t size);
    [[nodiscard]] bool writeZeros(std::int64_t count);
    // Takes back what was written after position, so that a writer can hand over text it may
    // still drop without holding it all in memory.
    [[nodiscard]] bool truncateTo(std::int64_t position);
    // Writes size bytes over what was written from offset on, which must end by position(): for
    // a writer that fills in a header once it knows what follows it.
    [[nodiscard]] bool overwrite(std::int64_t offset, const char* data, std::size_t size);

    // Bytes written so far: the size the new file will have.
    std::int64_t position() const { return m_position; }

    // False with error() set on any failure. If replaced() is false then, the target is as it
    // was. If replaced() is true, the rename was done but the folder could not be flushed to
    // disk: the target holds the new content, yet a crash could still bring back the old one;
    // tell the user the file was written but may not be safely on disk, not that it is unchanged.
    [[nodiscard]] bool commit();
    // As commit(), but only while the target still has stamp, the stamp the caller read it with:
    // after the flush, right before the rename, it is checked once more. When it differs,
    // changedMeanwhile() is true, the error is kChangedMeanwhile and the target keeps what the
    // other program made of it.
    [[nodiscard]] bool commitIfUnchanged(const FileStamp& stamp);
    // Gives up: the temporary file goes, the target stays as it was.
    void abandon();

    bool failed() const { return m_error.isSet(); }
    const IoError& error() const { return m_error; }
    // True when that first error was a read of the source that copyFrom() was given, not a
    // write: the caller knows which file failed without comparing names.
    bool sourceFailed() const { return m_sourceFailed; }
    // True once commit() has renamed the new file over the target.
    bool replaced() const { return m_replaced; }
    bool changedMeanwhile() const { return m_error.code == kChangedMeanwhile; }
    // Once replaced(): the stamp of the file written, from its own descriptor, so that a later
    // change by another program is told apart from this one.
    const FileStamp& writtenStamp() const { return m_writtenStamp; }
    // The file that will be replaced: the target, or the file its symbolic link names.
    const std::string& resolvedTarget() const { return m_target; }
    // The identity of the existing file that commit() will replace, from the descriptor begin()
    // opened rather than a second look at the path, so that a caller can refuse a target that is
    // one of its inputs without a link swapped in between fooling it. None for a new file.
    std::optional<FileIdentity> targetIdentity() const { return m_identity; }

private:
    // Forgets any earlier file and its outcome, for a new begin.
    void startAgain();
    bool openExisting(const std::string& targetPath, TargetLock lock, TargetLink link);
    bool commitChecked(const FileStamp* stamp);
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
    bool m_unnamed = false;
    bool m_sourceFailed = false;
    FileStamp m_writtenStamp;
    IoError m_error;
};

// Stand-ins for systems the tests do not run on; both are off in the programs.
struct ReplacementTestHooks {
    // As where unnamed temporary files do not exist: begin() creates a named one.
    bool namedTemporaryFiles = false;
    // Errors that the next attempts to name an unnamed temporary file fail with, in order.
    std::vector<int> linkErrors;
    // Runs once the new file is flushed to disk, before the last check and the rename: as if the
    // flush took that long, for another writer to act meanwhile.
    std::function<void()> afterFlush;
};
ReplacementTestHooks& replacementTestHooks();

}  // namespace vantor::fileio

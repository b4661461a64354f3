#pragma once

#include <optional>

#include "fileio/file_lock.h"
#include "fileio/io_error.h"
#include "fileio/safe_replacement.h"

namespace vantor::fileio {

// How the replacement of a file ended, for every command that replaces one.
enum class ChangeOutcome {
    Done,              // the target holds the new content, safely on disk
    Busy,              // another command held the file's lock for the whole wait: unchanged
    ChangedByAnother,  // another program wrote or replaced it since it was read: its content stays
    Failed,            // could not be written: the target is as it was
    NotFlushed,  // renamed, but the folder could not be flushed: new content, maybe not on disk
};

struct ChangeResult {
    ChangeOutcome outcome = ChangeOutcome::Failed;
    IoError error;      // Failed and NotFlushed: which file and why
    FileStamp written;  // Done and NotFlushed: the file written, from its own descriptor

    // The target holds the new content.
    bool replaced() const {
        return outcome == ChangeOutcome::Done || outcome == ChangeOutcome::NotFlushed;
    }
};

// The one commit step of every writer: when ok (every write succeeded), flushes out and renames
// it over its target, only while the target still has unchangedFrom when that is given (the
// stamp the file was locked and read with). Whatever the outcome, out is done with afterwards:
// a replacement that did not happen leaves no temporary file behind.
ChangeResult commitReplacement(SafeReplacement& out, bool ok,
                               const std::optional<FileStamp>& unchangedFrom);

}  // namespace vantor::fileio

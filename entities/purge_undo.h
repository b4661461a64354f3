#pragma once

#include <string>

#include "fileio/file_lock.h"
#include "fileio/io_error.h"

namespace vantor::entities {

// What a purge replaced, kept so that it can be put back while the file is still what the purge
// wrote. Empty (no path) when there is nothing to undo.
struct PurgeUndo {
    std::string path;
    std::string classname;
    std::string replacedText;   // the file's bytes before the purge
    fileio::FileStamp written;  // the file the purge wrote

    bool empty() const { return path.empty(); }
};

struct UndoPurgeResult {
    enum class Outcome {
        Nothing,   // no purge to undo
        Restored,  // the file holds the text from before the purge again
        Changed,   // the file is no longer what the purge wrote: left as it is
        Busy,      // another change of the file went on for the whole wait: left as it is
        Failed,    // could not be read or replaced: left as it is
    };
    Outcome outcome = Outcome::Nothing;
    fileio::IoError error;
};

// Puts the text back by the same safe replacement the purge used, only while the file is still
// the one the purge wrote, unchanged.
UndoPurgeResult UndoPurge(const PurgeUndo& undo);

// The status text that says what was restored, or why not.
std::string undoPurgeText(const UndoPurgeResult& result, const PurgeUndo& undo);

}  // namespace vantor::entities

#pragma once

#include <cstdint>
#include <string>

#include "entities/purge_undo.h"
#include "fileio/io_error.h"
#include "report/message_box_text.h"

namespace vantor::entities {

struct PurgeResult {
    enum class Outcome {
        EmptyClassname,  // nothing done, nothing shown
        NotOpened,       // the entity file could not be read: unchanged
        NotWritten,      // the purged text could not be written: the entity file is unchanged
        NotEntityText,   // a zero byte before the last line: refused, unchanged
        Busy,            // another command held the file for the whole wait: unchanged
        Changed,         // another program replaced or changed the file meanwhile: left to it
        Purged,          // the file holds the kept blocks; untouched when none was removed
    };
    Outcome outcome = Outcome::EmptyClassname;
    std::int64_t kept = 0;
    std::int64_t purged = 0;
    fileio::IoError error;  // for NotOpened and NotWritten; its path is the entity file's
};

// Removes every entity block of classname from the entity file at path, replacing the file as a
// whole; on any failure it stays as it was and no other file remains. It takes turns with every
// other command that replaces the file, and a file that another program changes during the purge
// is left to that program. When
// undo is given and the file was replaced, it receives what is needed to put the old text back.
PurgeResult PurgeClassname(const std::string& path, const std::string& classname,
                           PurgeUndo* undo = nullptr);

// "Purged %d entities of classname <%s>\nThere are now %d entities." under "Purging entities".
MessageBoxText purgeMessageBox(const PurgeResult& result, const std::string& classname);

// The sentence that says why nothing was purged, naming the file at path; empty after a purge.
std::string purgeFailureText(const PurgeResult& result, const std::string& path);

}  // namespace vantor::entities

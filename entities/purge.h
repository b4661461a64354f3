#pragma once

#include <cstdint>
#include <string>

#include "fileio/io_error.h"
#include "fileio/report.h"

namespace vantor::entities {

struct PurgeResult {
    enum class Outcome {
        EmptyClassname,  // nothing done, nothing shown
        NotOpened,       // the entity file could not be read: unchanged
        NotWritten,      // the purged text could not be written: the entity file is unchanged
        Purged,
    };
    Outcome outcome = Outcome::EmptyClassname;
    std::int32_t kept = 0;
    std::int32_t purged = 0;
    fileio::IoError error;  // for NotOpened and NotWritten; its path is the entity file's
};

// Removes every entity block of classname from the entity file at path, replacing the file as a
// whole; on any failure it stays as it was and no other file remains.
PurgeResult PurgeClassname(const std::string& path, const std::string& classname);

// "Purged %d entities of classname <%s>\nThere are now %d entities." under "Purging entities".
MessageBoxText purgeMessageBox(const PurgeResult& result, const std::string& classname);

// The sentence that says why nothing was purged, naming the file at path; empty after a purge.
std::string purgeFailureText(const PurgeResult& result, const std::string& path);

}  // namespace vantor::entities

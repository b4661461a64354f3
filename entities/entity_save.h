#pragma once

#include <optional>
#include <string>

#include "fileio/file_lock.h"
#include "fileio/io_error.h"

namespace vantor::entities {

struct SaveEntitiesResult {
    enum class Outcome {
        Saved,    // the file holds text; stamp is the file written
        Changed,  // the file is not the one read (another program wrote it): left as it is
        Busy,     // another change of the file went on for the whole wait: left as it is
        Failed,   // could not be written: left as it is, unless replaced
    };
    Outcome outcome = Outcome::Failed;
    fileio::IoError error;
    // Failed after the rename: the file holds the text but may not be safely on disk yet.
    bool replaced = false;
    std::optional<fileio::FileStamp> stamp;
};

// Replaces the entity file at path with text by the safe replacement, under the file's lock, and
// only while it still has stampRead (the stamp it had when it was read; none for a file that did
// not exist). overwrite writes whatever the file holds now.
SaveEntitiesResult SaveEntityFile(const std::string& path, const std::string& text,
                                  const std::optional<fileio::FileStamp>& stampRead,
                                  bool overwrite);

// The status text that says what was saved, or why not.
std::string saveEntitiesText(const SaveEntitiesResult& result, const std::string& path);

}  // namespace vantor::entities

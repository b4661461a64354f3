/*
 * Opens entity text files for reading and words the message for a failed read.
 */
#include "entities/entity_text_file.h"

#include <cerrno>

namespace vantor::entities {

bool openEntityText(fileio::TextLineReader& reader, const std::string& path,
                    fileio::IoError& error) {
    if (reader.open(path)) {
        return true;
    }
    error = reader.openError();
    // A failed open must leave an error set, so EIO stands in when the reader gives none.
    if (!error.isSet()) {
        error = fileio::IoError{path, EIO};
    }
    return false;
}

std::string readFailureText(const fileio::IoError& error) {
    return "Could not read the entities file [" + error.path +
           "]: " + fileio::systemMessage(error.code) + ".";
}

}  // namespace vantor::entities

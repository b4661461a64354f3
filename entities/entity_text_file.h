#pragma once

#include <new>
#include <string>

#include "fileio/io_error.h"
#include "fileio/text_reader.h"

namespace vantor::entities {

// Opens an entity text file for reading line by line. When it cannot be opened, error names the
// file and says why.
bool openEntityText(fileio::TextLineReader& reader, const std::string& path,
                    fileio::IoError& error);

// Runs one of the tools over the entity text file at path, given as a byte source; when the file
// cannot be opened, the tool's Result says so in readError (and opened stays false). A text whose
// reading runs out of memory is a read error too, never an abort.
template <typename Result, typename Tool>
Result onEntityFile(const std::string& path, Tool&& tool) {
    fileio::FileSource file;
    if (!file.open(path)) {
        Result result;
        result.readError = file.error();
        return result;
    }
    try {
        return tool(file);
    } catch (const std::bad_alloc&) {
        Result result;
        result.opened = true;
        result.readError = fileio::IoError{path, fileio::kOutOfMemory};
        return result;
    }
}

// "Could not read the entities file [<path>]: <reason>."
std::string readFailureText(const fileio::IoError& error);

}  // namespace vantor::entities

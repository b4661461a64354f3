#pragma once

#include <string>

#include "fileio/io_error.h"
#include "fileio/text_reader.h"

namespace vantor::entities {

// Opens an entity text file for reading line by line. When it cannot be opened, error names the
// file and says why.
bool openEntityText(fileio::TextLineReader& reader, const std::string& path,
                    fileio::IoError& error);

// "Could not read the entities file [<path>]: <reason>."
std::string readFailureText(const fileio::IoError& error);

}  // namespace vantor::entities

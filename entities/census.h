#pragma once

#include <cstdint>
#include <string>

#include "entities/classname_rows.h"
#include "entities/text_parts.h"
#include "fileio/byte_source.h"
#include "fileio/io_error.h"

namespace vantor::entities {

struct CensusResult {
    bool opened = false;
    std::int64_t openingLines = 0;  // lines read whose first character is "{"
    // Set when the file could not be opened, or a read failed part way through it.
    fileio::IoError readError;
    // The line that broke the census's checks and ended the reading; 0 when it read to the end.
    // The rows count the lines up to it, that one included.
    std::int64_t stoppedAtLine = 0;

    // "<< Purge" is enabled when the file opened and held at least one opening line.
    bool purgeEnabled() const { return opened && !readError.isSet() && openingLines > 0; }
};

// Counts the entities of the file at path per classname into rows. The caller empties the rows
// first (ResetContent), as the window does before its export. When a read fails part way, the
// rows stay as they were and readError says why.
// A file of partsFrom bytes or more is counted in parts at once, with the rows of one reading.
CensusResult CensusClassnames(const std::string& path, ClassnameRows& rows,
                              std::int64_t partsFrom = kReadInPartsFrom);
// The same of entity text read from source.
CensusResult CensusEntityText(fileio::ByteSource& source, ClassnameRows& rows);

}  // namespace vantor::entities

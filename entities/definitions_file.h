#pragma once

#include <optional>
#include <string>
#include <vector>

#include "entities/entity_definitions.h"
#include "fileio/io_error.h"

namespace vantor::entities {

// A definitions file read from disk, its includes with it, and its classes resolved.
struct LoadedDefinitions {
    EntityDefinitions definitions;
    std::vector<DefinitionsFault> faults;  // what could not be read; the rest was
    fileio::IoError readError;             // set when the file itself could not be read
};

// Reads path as a .def file (QUAKED blocks) or an FGD file: by its ending, ".def" or ".fgd",
// ignoring case; otherwise a text that holds "/*QUAKED" is a .def file. An FGD's @include names
// a file beside the one that includes it.
LoadedDefinitions loadDefinitionsFile(const std::string& path);

// Reads the whole of a definitions file; one over 256 MB is refused as too large (EFBIG).
std::optional<std::string> readWholeFile(const std::string& path, fileio::IoError& error);

}  // namespace vantor::entities

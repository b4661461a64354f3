#pragma once

#include <optional>
#include <string>
#include <vector>

#include "entities/entity_definitions.h"
#include "fileio/io_error.h"

namespace vantor::entities {

// Definitions files read from disk, their includes with them, and their classes resolved.
struct LoadedDefinitions {
    EntityDefinitions definitions;
    // What could not be read (the rest was): file by file in the order read, each file's in
    // line order.
    std::vector<DefinitionsFault> faults;
    fileio::IoError readError;  // set when a file itself could not be read
};

// Reads path as a .def file (QUAKED blocks), an FGD file or an XML .ent file: by its ending,
// ".def", ".fgd" or ".ent", ignoring case; otherwise a text that begins with "<" is XML and one
// that holds "/*QUAKED" a .def file. An FGD's @include names a file beside the one that
// includes it.
LoadedDefinitions loadDefinitionsFile(const std::string& path);
// Reads the files in order into one set of definitions: a later file's class replaces an
// earlier one's of the same name, and its bases may stand in an earlier file. Stops at the
// first file that cannot be read.
LoadedDefinitions loadDefinitionsFiles(const std::vector<std::string>& paths);

// Puts faults in line order, file by file in the order the files first appear.
void sortFaults(std::vector<DefinitionsFault>& faults);

// Reads the whole of a definitions file; one over 256 MB is refused as too large (EFBIG).
std::optional<std::string> readWholeFile(const std::string& path, fileio::IoError& error);

}  // namespace vantor::entities

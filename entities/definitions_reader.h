#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entities/entity_definitions.h"

namespace vantor::entities {

// Another definitions file that one includes: the name its faults give, and its text.
struct IncludedText {
    std::string file;
    std::string text;
};
// Reads a file that one includes, by the name the include gives; nothing when it cannot be read
// (the reader reports that where the include stands).
using IncludeLoader = std::function<std::optional<IncludedText>(const std::string& name)>;

// Reads the QUAKED comment blocks of a .def file into definitions. file names the text in
// faults. What cannot be read is reported and skipped; the rest is read.
void readDefFile(std::string_view text, const std::string& file, EntityDefinitions& definitions,
                 std::vector<DefinitionsFault>& faults);

// Reads an FGD file: @PointClass, @SolidClass, @BaseClass and the like with their attributes,
// keys, choices and flags, @include through load (none: includes are reported as unreadable)
// and @mapsize.
void readFgdFile(std::string_view text, const std::string& file, EntityDefinitions& definitions,
                 std::vector<DefinitionsFault>& faults, const IncludeLoader& load = {});

// Reads an XML .ent file: <classes> holding <point> and <group> classes (a group is a brush
// class), each with its keys as elements named for their type (<string key="message" .../>,
// <integer>, <real>, <target>, <targetname>, ...), <flag key="NAME" bit="0"/> flags, and <list>
// elements that name the choices a key of that list's name takes.
void readEntFile(std::string_view text, const std::string& file, EntityDefinitions& definitions,
                 std::vector<DefinitionsFault>& faults);

}  // namespace vantor::entities

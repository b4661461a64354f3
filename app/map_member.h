#pragma once

#include <optional>
#include <string>

#include "fileio/binary_file.h"

namespace vantor::app {

// A map the windows take may be a member of a .pk3 archive, named as the tool names one:
// "ARCHIVE.pk3:maps/NAME.bsp". It is read from the archive as the tool reads it; nothing is
// written into the archive from here.
struct MapMember {
    std::optional<fileio::InputFile> file;  // the member unpacked; none for a map that is a file
    std::string failure;                    // why the member could not be read
};
MapMember unpackMapMember(const std::string& map);
bool isMapMember(const std::string& map);

// The folder the files made from a map go into: the map's own, or its archive's.
std::string folderOfMap(const std::string& map);
// Where a new map made from map is written: the usual path, or for a member a plain file of
// the same name beside its archive.
std::string newMapPathOf(const std::string& map);
// Whether two maps, each named in any spelling, are the same map.
bool isSameMap(const std::string& a, const std::string& b);

}  // namespace vantor::app

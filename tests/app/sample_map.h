#pragma once

#include <string>

namespace vantor::test {

// A small entity lump as a map carries it: LF line ends, one zero byte after the text.
std::string sampleEntityLump();

// A version-59 map with the sample lump as its entity lump, written to path.
void writeSampleMap(const std::string& path, int version = 59,
                    const std::string& entityLump = sampleEntityLump());

// The bots' navigation file of version 5 made for a map of these bytes, then some data.
std::string sampleNavigationFor(const std::string& mapBytes);

// Whether the navigation file at path carries the checksum of the map at mapPath.
bool navigationMadeFor(const std::string& path, const std::string& mapPath);

}  // namespace vantor::test

#pragma once

#include <string>
#include <vector>

namespace vantor::test {

// The real version-46 maps of the Debian package openarena-oacmp1, unpacked from its archive
// into folder (as folder/NAME.bsp). Empty, with why set, when the package or unzip is missing.
std::vector<std::string> unpackRealMaps(const std::string& folder, std::string& why);

// The bytes of lump index of a version-46 map.
std::string lumpOf(const std::string& mapBytes, int index);

}  // namespace vantor::test

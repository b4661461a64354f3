/*
 * Supplies tests with real maps and cuts single lumps out of them. The unpacking first checks for
 * the archive and for unzip, so that a machine without them gives an empty list and a reason, by
 * which the caller can skip. The names returned carry no ending and are sorted.
 */
#include "tests/cli/real_maps.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "bsp/bsp_variants.h"
#include "tests/support/bsp_writer.h"

namespace vantor::test {

namespace {
const char* const kArchive = "/usr/share/games/openarena/baseoa/z_oacmp-volume1-v3.pk3";
}  // namespace

std::vector<std::string> unpackRealMaps(const std::string& folder, std::string& why) {
    if (::access(kArchive, R_OK) != 0) {
        why = std::string("the package openarena-oacmp1 is not installed (no ") + kArchive + ")";
        return {};
    }
    if (std::system("command -v unzip >/dev/null 2>&1") != 0) {
        why = "unzip is not installed";
        return {};
    }
    // -j: the maps land in the folder itself, without the archive's maps/ folder.
    const std::string command =
        std::string("unzip -qq -o -j ") + kArchive + " 'maps/*.bsp' -d '" + folder + "'";
    // The quotes around the pattern keep the shell from expanding it, so unzip matches it against
    // the archive's own names. -o overwrites without a prompt, which would stall a test run.
    if (std::system(command.c_str()) != 0) {
        why = "unzip could not unpack " + std::string(kArchive);
        return {};
    }
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // The length test keeps size() - 4 from wrapping around and drops "." and "..". For
            // "a.bsp" the comparison starts at 1 and the name kept is "a".
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bsp") == 0) {
                names.push_back(name.substr(0, name.size() - 4));
            }
        }
        ::closedir(dir);
    }
    // readdir promises no order; sorting makes runs comparable.
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        why = std::string("no maps in ") + kArchive;
    }
    return names;
}

std::string lumpOf(const std::string& mapBytes, int index) {
    // Offset and length come from the map's own directory. substr throws if the offset lies past
    // the end.
    const auto lump = entryOf(mapBytes, index, bsp::findVariant(46)->firstLayout());
    return mapBytes.substr(static_cast<std::size_t>(lump.offset),
                           static_cast<std::size_t>(lump.length));
}

}  // namespace vantor::test

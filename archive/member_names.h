#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::archive {

// A member name that would leave its folder if it were ever unpacked: a ".." part, a name that
// starts at the root or with a drive letter. Such an archive is refused as a whole; member
// names are never used as paths on disk here, but tools the user runs next may.
bool isUnsafeMemberName(std::string_view name);

// A map member: a name ending in ".bsp" (any case) that is not a folder.
bool isMapMemberName(std::string_view name);

// The name of the bots' navigation file that belongs to map member mapName ("maps/x.bsp" gives
// "maps/x.aas"), found among names ignoring the extension's case; none when there is none.
std::optional<std::string> navigationMemberFor(std::string_view mapName,
                                               const std::vector<std::string>& names);

}  // namespace vantor::archive

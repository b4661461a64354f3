#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "archive/archive_failure.h"
#include "bsp/navigation_file.h"
#include "fileio/binary_file.h"
#include "fileio/io_error.h"

namespace vantor::archive {

// No map is larger than its directory's 32-bit offsets reach; a member that would unpack to more
// is not a map, whatever it claims.
constexpr std::int64_t kMaxMapMemberSize = std::int64_t{1} << 31;

using OpenedInput = std::variant<fileio::InputFile, fileio::IoError, ArchiveFailure>;

// Opens an input as the user named it: a file, or "ARCHIVE.pk3:MEMBER", the member unpacked
// into memory (its path() is the text as given). Safe to call from several threads at once.
OpenedInput openInput(const std::string& text);

// The sentence for an input that could not be opened: "Could not read the file [...]: ..." or
// the archive's own.
std::string openFailureText(const OpenedInput& failed);

// The bots' navigation file beside a map input, named as an input: "ARCHIVE.pk3:maps/NAME.aas"
// for a member, "NAME.aas" beside a file "NAME.bsp"; none when there is none.
std::optional<std::string> navigationBeside(const std::string& mapInput);

// After the map at newMapPath (a file) was written from mapInput (a file or a member): the
// navigation file beside mapInput, with the new map's checksum, beside the new map; as
// bsp::carryNavigationFile does for two files.
bsp::NavigationCarried carryNavigation(const std::string& mapInput, const std::string& newMapPath);

// The inputs as the user named them, each bare archive replaced by its maps, in the archive's
// order ("ARCHIVE.pk3:maps/NAME.bsp"). An archive that cannot be read, or that holds no map,
// stays as it is, so that the command reports it in its turn.
std::vector<std::string> expandArchives(const std::vector<std::string>& inputs);

}  // namespace vantor::archive

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bsp/rebuild.h"
#include "fileio/file_lock.h"
#include "report/status_sink.h"

namespace vantor::cli {

// Rebuilds the map request.bspPath with entityText and puts the new map in its place, all or
// nothing. The rebuild refuses to write over the map it reads, so it writes a new file beside it
// (named as the safe replacement names its unfinished files, and removed on SIGINT, SIGTERM and
// SIGHUP), which then takes the map's permissions, owner, group and extended attributes as far
// as the system allows and is renamed over it. A symbolic link is written through; a map the user
// could not open for writing is refused. When the map no longer has the stamp it had when it was
// read (another program wrote it meanwhile), it is left as it is.
//
// The rebuild's status texts go to status. Returns nothing on success, else a sentence that says
// why the map is unchanged.
std::optional<std::string> rebuildMapInPlace(bsp::RebuildRequest request,
                                             std::string_view entityText,
                                             const std::optional<fileio::FileStamp>& stampRead,
                                             StatusSink& status);

}  // namespace vantor::cli

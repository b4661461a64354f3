#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bsp/bsp_layout.h"
#include "bsp/rebuild_failure.h"
#include "fileio/binary_file.h"
#include "fileio/file_lock.h"
#include "fileio/safe_replacement.h"
#include "report/status_sink.h"

namespace vantor::bsp {

struct RebuildRequest {
    std::string entitiesPath;
    std::string bspPath;
    std::string newBspPath;
    // The original's layout, as the probe found it.
    BspLayout layout;
    // The original as the caller has opened it, kept open for the call, so that the map it read
    // is the map that is rebuilt; without it the rebuild opens bspPath.
    const fileio::InputFile* original = nullptr;
    // When set, the new map goes into a file that no path names in this folder, handed over in
    // the outcome, for a caller that stores it elsewhere (inside an archive); newBspPath only
    // names it.
    std::string unnamedFolder = {};
    // Whether a symbolic link at newBspPath is written through.
    fileio::TargetLink newMapLink = fileio::TargetLink::Follow;
};

struct RebuildOutcome {
    bool finished = false;  // the new map was written completely
    // Why not, as the last status text says it.
    std::optional<RebuildFailure> failure;
    // With unnamedFolder: the new map, once finished.
    std::optional<fileio::InputFile> newMap;
};

// Writes a new map: the original with its entity lump replaced by the entity file's text, the
// later lumps moved, and the directory brought up to date. Every status text goes to status in
// order. The new map is replaced as a whole or not at all.
RebuildOutcome RebuildBspWithEntities(const RebuildRequest& request, StatusSink& status);

// Entity text held in memory, as an entities file would hold it: one string, or pieces that
// follow one another (an edited text, its unchanged parts where they lie), which the rebuild
// reads where they are.
struct EntityTextInMemory {
    EntityTextInMemory(const char* text) : pieces{text} {}
    EntityTextInMemory(const std::string& text) : pieces{text} {}
    EntityTextInMemory(std::string_view text) : pieces{text} {}
    EntityTextInMemory(std::vector<std::string_view> parts) : pieces(std::move(parts)) {}
    std::vector<std::string_view> pieces;
};

// The same with entity text held in memory, for tools that edit a map's entities without a
// file; request.entitiesPath only names the text in messages.
RebuildOutcome RebuildBspWithEntityText(const RebuildRequest& request,
                                        const EntityTextInMemory& entityText, StatusSink& status);

// The same written over the original map itself, as a whole or not at all (request.newBspPath is
// not used). It is left as it is when another program changed it since it was opened, or since
// the caller read it with the stamp originalAsRead, up to the moment of the rename. The caller
// holds the map's lock (fileio::lockForChange) from before it read the map.
RebuildOutcome RebuildBspInPlace(const RebuildRequest& request,
                                 const EntityTextInMemory& entityText,
                                 const std::optional<fileio::FileStamp>& originalAsRead,
                                 StatusSink& status);

}  // namespace vantor::bsp

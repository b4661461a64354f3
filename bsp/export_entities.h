#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bsp/cut_short.h"
#include "bsp/export_failure.h"
#include "fileio/binary_file.h"
#include "report/status_sink.h"

namespace vantor::bsp {

struct ExportOutcome {
    bool written = false;     // the entity file was replaced with the lump's text
    std::int32_t length = 0;  // the entity lump's length as its directory entry gives it
    // The map ends inside its directory or its entity lump: what it does not hold was written as
    // zero bytes, and the last status text says so.
    std::optional<CutShort> cutShort;
    // Why nothing was written, as the last status text says it.
    std::optional<ExportFailure> failure;

    // Extract Entities opens the file afterwards only when there was something to show.
    bool shouldOpen() const { return written && length >= 1; }
};

// Copies the entity lump of the map at bspPath into entitiesPath, each LF written as CR LF.
// The directory and the entity lump are found by layout, as the last probe left it. Every status
// text goes to status in order; when the map is cut short, the last one says so after its own
// sentence.
ExportOutcome ExportEntityLump(const std::string& bspPath, const std::string& entitiesPath,
                               const BspLayout& layout, StatusSink& status);
// The same from a map the caller has opened (a member unpacked from an archive), named in the
// texts by its path().
ExportOutcome ExportEntityLump(const fileio::InputFile& map, const std::string& entitiesPath,
                               const BspLayout& layout, StatusSink& status);

}  // namespace vantor::bsp

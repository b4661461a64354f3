#pragma once

#include <cstdint>
#include <string>

#include "fileio/report.h"

namespace vantor::bsp {

struct RebuildRequest {
    std::string entitiesPath;
    std::string bspPath;
    std::string newBspPath;
    std::int32_t numLumps = 0;
    std::int32_t entityLumpIndex = 0;
    std::string logPath = "debug.txt";  // a file of this name is removed: the log stays in memory
};

struct RebuildOutcome {
    bool finished = false;  // the new map was written completely
    std::string log;        // the working log's text, as written to the log file
};

// Writes a new map: the original with its entity lump replaced by the entity file's text, the
// later lumps moved, and the directory brought up to date. Every status text goes to status in
// order. The new map is replaced as a whole or not at all.
RebuildOutcome RebuildBspWithEntities(const RebuildRequest& request, StatusSink& status);

}  // namespace vantor::bsp

#pragma once

#include <cstdint>
#include <string>

#include "bsp/bsp_layout.h"

namespace vantor::bsp {

// Why an export, or a read of a map's entity lump, stopped. The cause says which file it is about.
struct ExportFailure {
    enum class Cause {
        NoMap,                 // no BSP file was chosen
        MapUnopened,           // code
        LayoutUnknown,         // the map's ident is none of its version's layouts
        DirectoryUnreadable,   // code
        LumpOutside,           // lump, mapSize: it starts outside the map or is longer than it
        SameAsMap,             // the entity file is the map itself
        EntityFileUnopened,    // code
        LumpUnreadable,        // code: a read of the map failed while the text was written
        EntityFileUnwritten,   // code
        EntityFileNotFlushed,  // code: renamed into place, but its folder could not be flushed
    };
    ExportFailure() = default;
    explicit ExportFailure(Cause why, int systemCode = 0) : cause(why), code(systemCode) {}

    Cause cause = Cause::NoMap;
    int code = 0;  // the system's reason, where there is one
    BspLump lump;
    std::int64_t mapSize = 0;
};

// The status text for a failure about the map at bspPath and the entity file at entitiesPath.
std::string exportFailureText(const ExportFailure& failure, const std::string& bspPath,
                              const std::string& entitiesPath = {});

// The same failure of reading the map's entity lump, for a command that writes no entity file.
std::string lumpReadFailureText(const ExportFailure& failure, const std::string& bspPath);

}  // namespace vantor::bsp

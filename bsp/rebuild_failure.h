#pragma once

#include <optional>
#include <string>

#include "bsp/cut_short.h"

namespace vantor::bsp {

struct RebuildRequest;

// Why a rebuild wrote nothing (or, for NewNotFlushed, wrote but may not be on disk yet). The
// cause says which file it is about; the request names it.
struct RebuildFailure {
    enum class Cause {
        NoNewPath,
        EntitiesUnopened,    // code
        EntitiesUnreadable,  // code
        EntitiesTooLarge,
        EntitiesChanged,     // another program wrote the entities file while it was read
        OriginalUnopened,    // code
        OriginalUnreadable,  // code
        CopyUnreadable,      // code: a read of the original failed while the new map was written
        OriginalChanged,     // another program wrote the original since it was read
        OriginalCutShort,    // cutShort
        OriginalLayout,      // detail: what of the original's layout the rebuild cannot carry
        NotADirectory,       // the lump count and entity lump index describe no directory
        LayoutUnknown,       // the original's ident is none of its version's layouts
        LayoutReadOnly,      // the original's header holds a checksum a new map could not carry
        NewTooLarge,
        NewIsOriginal,
        NewIsEntities,
        NewUnopened,    // code
        NewUnwritten,   // code
        NewNotFlushed,  // code: renamed into place, but its folder could not be flushed
    };
    Cause cause = Cause::NoNewPath;
    int code = 0;  // the system's reason, where there is one
    std::string detail;
    std::optional<CutShort> cutShort;
};

// The status text for a failure, naming the files of request.
std::string rebuildFailureText(const RebuildFailure& failure, const RebuildRequest& request);

}  // namespace vantor::bsp

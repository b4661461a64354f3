/*
 * Constructing a log with a non-empty path unlinks that file.
 */
#include "bsp/rebuild_log.h"

#include <unistd.h>

namespace vantor::bsp {

RebuildLog::RebuildLog(const std::string& path) {
    if (!path.empty()) {
        ::unlink(path.c_str());
    }
}

}  // namespace vantor::bsp

#pragma once

#include <string>

#include "platform/desktop.h"

namespace vantor::platform {

// Hands a file to the desktop's opener program (xdg-open where it is installed) without waiting
// for it, and tells onFailure when it ends in failure; without that program, Qt's own way of
// opening is used, whose later failures are not seen. False when nothing could be started.
bool openWithDesktop(const std::string& file, OpenFailureHandler onFailure);

// What an opener's exit status says went wrong, as a phrase; the statuses are xdg-open's.
std::string openerFailure(const std::string& opener, int exitStatus);

}  // namespace vantor::platform

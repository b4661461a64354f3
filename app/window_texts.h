#pragma once

#include <string>

namespace vantor::app {

// The status text when the desktop has no program to open a file; path in full.
inline std::string noOpenerText(const std::string& path) {
    return "No program opened [" + path +
           "]: the desktop has none set for this kind of file. Open it in a text editor, or "
           "choose one for text files in the desktop's settings.";
}

}  // namespace vantor::app

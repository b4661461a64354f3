#pragma once

#include <string>

namespace vantor::fileio {

// What went wrong with one file: its name and the system's error number.
struct IoError {
    std::string path;
    int code = 0;

    bool isSet() const { return !path.empty() || code != 0; }
    // "<path>: <reason>", the form every message about a failed file uses.
    std::string describe() const;
};

std::string systemMessage(int code);

}  // namespace vantor::fileio

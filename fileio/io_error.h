#pragma once

#include <string>

namespace vantor::fileio {

// What went wrong with one file: its name and the system's error number.
// The error code of a path that names a device, a pipe or a folder where a file is needed.
constexpr int kNotARegularFile = -1;

struct IoError {
    std::string path;
    int code = 0;

    bool isSet() const { return !path.empty() || code != 0; }
    // "<path>: <reason>", the form every message about a failed file uses.
    std::string describe() const;
};

std::string systemMessage(int code);

}  // namespace vantor::fileio

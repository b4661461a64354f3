#pragma once

#include <string>

namespace vantor::fileio {

// What went wrong with one file: its name and the system's error number.
// The error code of a path that names a device, a pipe or a folder where a file is needed.
constexpr int kNotARegularFile = -1;
// Another command of this program held the file's lock for the whole wait.
constexpr int kFileBusy = -2;
// Another program wrote or replaced the file after it was read, so replacing it would lose that.
constexpr int kChangedMeanwhile = -3;
// The file ended before the size it had when it was opened: another program cut it while it was
// read, so what was read matches neither its old text nor its new one.
constexpr int kShrankWhileRead = -4;
// The file was written while it was read, keeping its size: what was read is of no one version.
constexpr int kChangedWhileRead = -7;
// What the file holds does not fit in the memory the process may take.
constexpr int kOutOfMemory = -5;
// The target is a symbolic link where outputs are not written through links.
constexpr int kSymbolicLink = -6;

struct IoError {
    std::string path;
    int code = 0;

    bool isSet() const { return !path.empty() || code != 0; }
    // "<path>: <reason>", the form every message about a failed file uses.
    std::string describe() const;
};

std::string systemMessage(int code);

}  // namespace vantor::fileio

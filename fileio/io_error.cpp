#include "fileio/io_error.h"

#include <cstring>

namespace vantor::fileio {

std::string systemMessage(int code) {
    if (code == 0) {
        return "unknown error";
    }
    if (code == kNotARegularFile) {
        return "not a regular file";
    }
    if (code == kFileBusy) {
        return "another command is changing it";
    }
    if (code == kChangedMeanwhile) {
        return "another program changed it meanwhile";
    }
    if (code == kShrankWhileRead) {
        return "it became shorter while it was read";
    }
    if (code == kChangedWhileRead) {
        return "another program changed it while it was read";
    }
    if (code == kSymbolicLink) {
        return "it is a symbolic link, which outputs there do not follow";
    }
    if (code == kOutOfMemory) {
        return "there is not enough memory to read it";
    }
    return std::strerror(code);
}

std::string IoError::describe() const {
    return path + ": " + systemMessage(code);
}

}  // namespace vantor::fileio

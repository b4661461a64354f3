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
    return std::strerror(code);
}

std::string IoError::describe() const {
    return path + ": " + systemMessage(code);
}

}  // namespace vantor::fileio

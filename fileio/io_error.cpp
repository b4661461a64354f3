/*
 * Turns an error code into text, from the program's own table first and from strerror() otherwise,
 * and puts the path in front for messages.
 */
#include "fileio/io_error.h"

#include <cstring>

namespace vantor::fileio {

namespace {

struct OwnCode {
    int code;
    const char* message;
};

// The codes of this program's own, beside the system's error numbers.
constexpr OwnCode kOwnCodes[] = {
    {0, "unknown error"},
    {kNotARegularFile, "not a regular file"},
    {kFileBusy, "another command is changing it"},
    {kChangedMeanwhile, "another program changed it meanwhile"},
    {kShrankWhileRead, "it became shorter while it was read"},
    {kOutOfMemory, "there is not enough memory to read it"},
    {kSymbolicLink, "it is a symbolic link, which outputs there do not follow"},
    {kChangedWhileRead, "another program changed it while it was read"},
};

}  // namespace

std::string systemMessage(int code) {
    // The table's codes are zero or negative and errno values are positive, so no entry hides a
    // system error. Code 0 is caught here because strerror(0) would speak of success.
    for (const OwnCode& own : kOwnCodes) {
        if (own.code == code) {
            return own.message;
        }
    }
    return std::strerror(code);
}

std::string IoError::describe() const {
    return path + ": " + systemMessage(code);
}

}  // namespace vantor::fileio

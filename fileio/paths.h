#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fileio/io_error.h"

namespace vantor::fileio {

// The folder a path lies in: "." for a bare name, "/" for a name at the root.
std::string folderOf(const std::string& path);
// The same as a prefix that a relative name is joined to: "" for a bare name, else the path up
// to and including its last slash.
std::string folderPrefixOf(const std::string& path);
// The last component of a path, trailing slashes left out.
std::string baseNameOf(const std::string& path);

// Follows a chain of symbolic links from path to the path they end at; that one need not exist
// (a dangling link). 0, or the system's error (ELOOP for a loop).
int resolveLinks(const std::string& path, std::string& resolved);

// Reads a small file whole, to its end (the system's files under /proc tell no size); none with
// error set when it cannot be read or holds more than maxSize bytes (EFBIG).
std::optional<std::string> readWholeFile(const std::string& path, std::int64_t maxSize,
                                         IoError& error);

}  // namespace vantor::fileio

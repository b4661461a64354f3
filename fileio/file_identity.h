#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace vantor::fileio {

// Device and inode: two spellings of one file ("./", "..", links) share them.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
};

// The identity of the file a path names, following symbolic links; none if it does not exist.
std::optional<FileIdentity> identityOf(const std::string& path);

// True when both paths exist and name the same file.
bool isSameFile(const std::string& a, const std::string& b);

}  // namespace vantor::fileio

/*
 * Asks stat() for a path's device and inode and compares the pairs, so a missing or unreachable
 * path equals nothing, not even itself.
 */
#include "fileio/file_identity.h"

#include <sys/stat.h>

namespace vantor::fileio {

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return FileIdentity{st.st_dev, st.st_ino};
}

bool isSameFile(const std::string& a, const std::string& b) {
    const auto ia = identityOf(a);
    const auto ib = identityOf(b);
    return ia && ib && *ia == *ib;
}

}  // namespace vantor::fileio

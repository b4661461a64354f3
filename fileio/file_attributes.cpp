/*
 * Carries owner, group and extended attributes from one file to another through open descriptors.
 * Both functions return 0 or an errno value. What the system does not permit or support is passed
 * over as success, while other errors end the work and are returned.
 */
#include "fileio/file_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace vantor::fileio {

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

bool notAllowed(int code) {
    // EINVAL: an owner that this user namespace cannot name.
    return code == EPERM || code == EINVAL;
}

bool skippable(int code) {
    return code == ENOTSUP || code == EOPNOTSUPP || code == EPERM || code == EACCES;
}

// Names and values can change between asking for the size and reading; ERANGE means ask again.
template <typename Read>
int readSized(std::vector<char>& out, Read read) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0) {
            return errno;
        }
        out.resize(static_cast<std::size_t>(size));
        // A second call with length zero would only ask for the size again, so an empty result is
        // taken as it is.
        const ssize_t got = size == 0 ? 0 : read(out.data(), out.size());
        if (got >= 0) {
            // The value may have shrunk since its size was asked.
            out.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (errno != ERANGE) {
            return errno;
        }
    }
    return ERANGE;
}

}  // namespace

int keepOwner(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        return errno;
    }
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) {
        return 0;
    }
    if (::fchown(fd, old.st_uid, old.st_gid) == 0) {
        return 0;
    }
    if (!notAllowed(errno)) {
        return errno;
    }
    // Changing owner and group together can be refused where the group alone is allowed, so the
    // group is tried by itself; an id of -1 leaves the owner as it is.
    if (now.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 &&
        !notAllowed(errno)) {
        return errno;
    }
    return 0;
}

int copyExtendedAttributes(int from, int to) {
    std::vector<char> names;
    if (const int code =
            readSized(names, [from](char* b, std::size_t n) { return ::flistxattr(from, b, n); })) {
        return skippable(code) ? 0 : code;
    }
    bool hadAccessAcl = false;
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        // The list holds names that each end in a zero byte: for two names of 6 characters, at
        // goes from 0 to 7 to 14. The bound keeps the scan inside the buffer, and a name without
        // its end puts at past the size and is skipped.
        const std::size_t length = ::strnlen(name, names.size() - at);
        at += length + 1;
        if (length == 0 || at > names.size()) {
            continue;
        }
        hadAccessAcl = hadAccessAcl || std::strcmp(name, kAccessAcl) == 0;
        const int read = readSized(
            value, [from, name](char* b, std::size_t n) { return ::fgetxattr(from, name, b, n); });
        if (read == ENODATA || skippable(read)) {
            continue;  // gone since the list was read, or not ours to read
        }
        if (read != 0) {
            return read;
        }
        if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0 && !skippable(errno)) {
            return errno;
        }
    }
    // A new file can inherit an access ACL from its folder's default ACL, which would give it
    // permissions the source did not have.
    if (!hadAccessAcl) {
        ::fremovexattr(to, kAccessAcl);
    }
    return 0;
}

}  // namespace vantor::fileio

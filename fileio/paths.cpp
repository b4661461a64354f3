/*
 * Takes paths apart as text, follows symbolic links and reads small files whole. The folder and
 * name functions never touch the file system, so they work for paths that do not exist.
 * resolveLinks() reads one link at a time and uses folderOf() to place relative targets.
 */
#include "fileio/paths.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "fileio/binary_file.h"

namespace vantor::fileio {

namespace {

// As many links as the kernel follows in one path before it says ELOOP.
constexpr int kMaxLinkHops = 40;
// Ends the doubling in readLink(): starting from 4096 bytes, the last buffer tried has 65536.
constexpr std::size_t kMaxLinkLength = 64 * 1024;

// The text of a symbolic link, however long; 0 or the system's error.
int readLink(const std::string& path, std::size_t sizeHint, std::string& text) {
    // One byte beyond the hint keeps a text of just that length from filling the buffer and
    // costing another round. Links under /proc may report size 0, hence the floor.
    std::vector<char> buffer(std::max<std::size_t>(sizeHint + 1, PATH_MAX));
    while (buffer.size() <= kMaxLinkLength) {
        const ssize_t len = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (len < 0) {
            return errno;
        }
        // A result that fills the buffer may have been cut short.
        if (static_cast<std::size_t>(len) < buffer.size()) {
            // resolveLinks() calls front() on the text, so an empty one must not get through.
            if (len == 0) {
                return ENOENT;
            }
            text.assign(buffer.data(), static_cast<std::size_t>(len));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
    return ENAMETOOLONG;
}

}  // namespace

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "/a" gives "/", "a/b" gives "a", and "a/b/" gives "a/b", since a trailing slash counts as
    // the last one.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string folderPrefixOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseNameOf(const std::string& path) {
    std::string trimmed = path;
    // "a/b//" gives "b". A lone "/" is kept by the size test and then yields an empty name.
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

int resolveLinks(const std::string& path, std::string& resolved) {
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        // Any lstat() failure ends the walk as success, so a return of 0 does not prove that
        // resolved exists.
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            resolved = current;
            return 0;
        }
        // Forty links are followed; a forty-first gives ELOOP.
        if (hops == kMaxLinkHops) {
            return ELOOP;
        }
        std::string next;
        if (const int code = readLink(current, static_cast<std::size_t>(st.st_size), next)) {
            return code;
        }
        // A relative target counts from the link's own folder: "../c" read from "/a/b" leads to
        // "/a/../c".
        if (next.front() != '/') {
            next = folderOf(current) + "/" + next;
        }
        current = std::move(next);
    }
}

std::optional<std::string> readWholeFile(const std::string& path, std::int64_t maxSize,
                                         IoError& error) {
    const std::optional<InputFile> file = InputFile::open(path, &error);
    if (!file) {
        return std::nullopt;
    }
    // Refuses early by the reported size; the loop checks again, because that size may be 0 or
    // outdated.
    if (file->size() > maxSize) {
        error = {path, EFBIG};
        return std::nullopt;
    }
    constexpr std::size_t kBlock = 64 * 1024;
    std::string text;
    for (;;) {
        const std::size_t done = text.size();
        // Makes room for a block, then cuts the text back to what arrived. Only a read of nothing
        // ends the loop, so up to one block beyond maxSize may be held before the refusal.
        text.resize(done + kBlock);
        const std::int64_t got =
            file->readAt(text.data() + done, kBlock, static_cast<std::int64_t>(done));
        if (got < 0) {
            error = {path, errno};
            return std::nullopt;
        }
        text.resize(done + static_cast<std::size_t>(got));
        if (static_cast<std::int64_t>(text.size()) > maxSize) {
            error = {path, EFBIG};
            return std::nullopt;
        }
        if (got == 0) {
            return text;
        }
    }
}

}  // namespace vantor::fileio

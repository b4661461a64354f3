/*
 * Swaps a rebuilt map for the old one through a temporary file in the same folder. The old map is
 * resolved, opened and its attributes taken before the rebuild writes anything; the new file then
 * receives those attributes and is flushed, and a rename puts it in place. Until the rename, a
 * failure leaves the old map where it was; after it, just the folder's flush can still go wrong.
 */
#include "cli/map_in_place.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <random>

#include "fileio/file_attributes.h"
#include "fileio/io_error.h"
#include "fileio/unfinished_files.h"
#include "fileio/unique_fd.h"

namespace vantor::cli {

namespace {

std::string unchanged(const std::string& map, const std::string& what, int code) {
    return "Could not replace the map [" + map + "]: " + what + ": " + fileio::systemMessage(code) +
           ". It is unchanged.";
}

// A name beside target that no file has, in the form the safe replacement's unfinished files
// take, so that a leftover is recognised as one.
std::string unusedNameBeside(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    // Both bounds are inclusive and sizeof counts the closing null: 63 - 2 = 61 is the index of
    // the last character, '9'.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    while (true) {
        std::string name = folder + "/." + base + ".vantor-unfinished-";
        for (int i = 0; i < 6; ++i) {
            name += kAlphabet[pick(random)];
        }
        struct stat st {};
        // lstat looks at a link itself, so a dangling symbolic link counts as a taken name.
        if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT) {
            return name;
        }
    }
}

// Flushes the folder that holds path, so that a rename in it lasts through a crash. Returns 0 or
// an errno value.
int syncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    fileio::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        // A folder can allow a rename without being readable; that is not counted as a failure.
        return errno == EACCES ? 0 : errno;
    }
    if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        return errno;
    }
    return 0;
}

}  // namespace

std::optional<std::string> rebuildMapInPlace(bsp::RebuildRequest request,
                                             std::string_view entityText,
                                             const std::optional<fileio::FileStamp>& stampRead,
                                             StatusSink& status) {
    const std::string map = request.bspPath;
    // With links resolved, the temporary file lies in the real map's folder, and the rename
    // replaces the map itself instead of a link to it.
    const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(map.c_str(), nullptr),
                                                            &::free);
    if (!resolved) {
        return unchanged(map, "its path does not resolve", errno);
    }
    const std::string target = resolved.get();
    // Opened without O_TRUNC, this changes nothing but shows that the user may write the map;
    // rename would ask for rights to the folder alone.
    fileio::UniqueFd original(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!original.valid()) {
        return unchanged(map, "it cannot be opened for writing", errno);
    }
    struct stat old {};
    if (::fstat(original.get(), &old) != 0) {
        return unchanged(map, "its attributes cannot be read", errno);
    }

    fileio::UnfinishedFile guard;
    const std::string temporary = unusedNameBeside(target);
    // Remembered before the rebuild creates it, so a signal during the writing finds the name
    // already noted.
    guard.remember(temporary);
    request.newBspPath = temporary;
    const bsp::RebuildOutcome outcome = bsp::RebuildBspWithEntityText(request, entityText, status);
    if (!outcome.finished) {
        ::unlink(temporary.c_str());
        return "The new map was not written; the map [" + map + "] is unchanged.";
    }
    // Callers pass errno as an argument, so its value is taken before unlink can overwrite it.
    const auto fail = [&](const std::string& what, int code) {
        ::unlink(temporary.c_str());
        return unchanged(map, what, code);
    };
    fileio::UniqueFd made(::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!made.valid()) {
        return fail("the new map beside it cannot be opened", errno);
    }
    fileio::UniqueFd readable(::open(target.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (const int code = fileio::keepOwner(made.get(), old)) {
        return fail("the new map cannot take its owner", code);
    }
    if (readable.valid()) {
        if (const int code = fileio::copyExtendedAttributes(readable.get(), made.get())) {
            return fail("the new map cannot take its extended attributes", code);
        }
    }
    // The mode comes after the owner because a change of owner can clear the set-user-ID and
    // set-group-ID bits. The mask drops the file type: 0100644 becomes 0644.
    if (::fchmod(made.get(), old.st_mode & 07777) != 0) {
        return fail("the new map cannot take its permissions", errno);
    }
    // Flushed before the rename, or a crash could leave the map's name on a file whose content
    // never reached the disk.
    if (::fsync(made.get()) != 0) {
        return fail("the new map cannot be flushed to disk", errno);
    }
    // Compared just before the rename, so that changes made during the whole rebuild are noticed.
    // Without a stamp the comparison is left out.
    if (stampRead && fileio::stampOf(target) != stampRead) {
        ::unlink(temporary.c_str());
        return "The map [" + map +
               "] was changed by another program while the rules were applied. It keeps the "
               "other program's content; apply the rules again.";
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return fail("the new map cannot be renamed over it", errno);
    }
    guard.forget();
    if (const int code = syncFolderOf(target)) {
        return "The map [" + map + "] was replaced, but its folder could not be flushed to disk (" +
               fileio::systemMessage(code) + "): a crash now could bring back the old map.";
    }
    return std::nullopt;
}

}  // namespace vantor::cli

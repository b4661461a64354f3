/*
 * Reads and rewrites the map checksum in a bots' navigation file, so that the file can follow its
 * map to a new one. Carrying starts from the two map paths: the new map is checksummed, the old
 * navigation file is opened, or locked if it is also the target, and a replacement is written with
 * a changed head and the rest copied as it is. The FileStamp taken with the lock travels along to
 * the commit, which is refused if the file changed in between.
 */
#include "bsp/navigation_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "bsp/bsp_layout.h"
#include "bsp/map_checksum.h"
#include "fileio/file_identity.h"
#include "fileio/safe_replacement.h"

namespace vantor::bsp {

namespace {

constexpr unsigned char kIdent[4] = {'E', 'A', 'A', 'S'};
constexpr std::int32_t kPlainVersion = 4;
constexpr std::int32_t kKeyedVersion = 5;
constexpr std::size_t kKeyedFrom = 8;  // the key starts after the ident and the version
constexpr std::size_t kChecksumAt = 8;

// The key byte depends only on the place: places 8, 9, 10 and 11 give 0, 119, 238 and 101 (357 cut
// to a byte). As it is applied by XOR, the same byte hides and restores a value.
unsigned char keyAt(std::size_t place) {
    return static_cast<unsigned char>((place - kKeyedFrom) * 119);
}

bool keyed(std::int32_t version) {
    return version == kKeyedVersion;
}

}  // namespace

std::optional<NavigationHeader> readNavigationHead(const NavigationHead& head) {
    if (std::memcmp(head.data(), kIdent, sizeof kIdent) != 0) {
        return std::nullopt;
    }
    NavigationHeader header;
    header.version = readInt32(head.data() + 4);
    if (header.version != kPlainVersion && header.version != kKeyedVersion) {
        return std::nullopt;
    }
    unsigned char checksum[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t place = kChecksumAt + i;
        checksum[i] = keyed(header.version) ? head[place] ^ keyAt(place) : head[place];
    }
    header.mapChecksum = readInt32(checksum);
    return header;
}

// Expects a head that readNavigationHead accepted: any version but the keyed one is taken as
// plain. Changing four bytes is enough even in a keyed file, since no key byte depends on its
// neighbours, and everything else in the head stays as it was.
NavigationHead withMapChecksum(const NavigationHead& head, std::int32_t checksum) {
    NavigationHead out = head;
    const bool isKeyed = keyed(readInt32(head.data() + 4));
    writeInt32(out.data() + kChecksumAt, checksum);
    for (std::size_t i = 0; i < 4 && isKeyed; ++i) {
        out[kChecksumAt + i] ^= keyAt(kChecksumAt + i);
    }
    return out;
}

// The name maps/a.bsp gives maps/a.aas and maps/A.BSP gives maps/A.AAS; a mixed ending such as
// .Bsp gives an empty string, which the carrying functions take as no usable name. The length
// check keeps size() - 4 from wrapping below zero.
std::string navigationPathFor(const std::string& mapPath) {
    if (mapPath.size() < 4) {
        return {};
    }
    const std::string tail = mapPath.substr(mapPath.size() - 4);
    if (tail == ".bsp") {
        return mapPath.substr(0, mapPath.size() - 4) + ".aas";
    }
    if (tail == ".BSP") {
        return mapPath.substr(0, mapPath.size() - 4) + ".AAS";
    }
    return {};
}

std::string navigationFailureText(const NavigationFailure& failure, const std::string& path) {
    const std::string file = "The bots' navigation file [" + path + "]";
    switch (failure.cause) {
        case NavigationFailure::Cause::Unreadable:
            return file + " cannot be read: " + fileio::systemMessage(failure.error.code) + ".";
        case NavigationFailure::Cause::NotNavigation:
            return file + " is not a navigation file of a known version; it was left alone.";
        case NavigationFailure::Cause::Unwritten:
            return file + " could not be written: " + fileio::systemMessage(failure.error.code) +
                   "; it is as it was.";
        case NavigationFailure::Cause::ChangedMeanwhile:
            return file +
                   " was changed by another program meanwhile; it was left as that "
                   "program made it.";
        case NavigationFailure::Cause::NotFlushed:
            return file + " was written but may not be safely on disk: " +
                   fileio::systemMessage(failure.error.code) + ".";
    }
    return file + ".";
}

std::optional<NavigationFailure> readNavigationHeader(const fileio::InputFile& source,
                                                      NavigationHeader& header,
                                                      NavigationHead& head) {
    // Zeros stand in for bytes a short file does not have, so the head can be parsed before its
    // length is checked.
    head.fill(0);
    const std::int64_t got = source.readAt(head.data(), head.size(), 0);
    if (got < 0) {
        return NavigationFailure{NavigationFailure::Cause::Unreadable,
                                 fileio::IoError{source.path(), errno}};
    }
    const auto read = readNavigationHead(head);
    if (got < static_cast<std::int64_t>(head.size()) || !read) {
        return NavigationFailure{NavigationFailure::Cause::NotNavigation, {}};
    }
    header = *read;
    return std::nullopt;
}

std::variant<NavigationMatch, NavigationFailure> matchNavigation(
    const fileio::InputFile& map, const fileio::InputFile& navigation) {
    NavigationHeader header;
    NavigationHead head;
    // The head is read first, so a file that is no navigation file costs no pass over the whole
    // map.
    if (auto failed = readNavigationHeader(navigation, header, head)) {
        return *failed;
    }
    fileio::IoError error;
    const auto checksum = mapChecksumOf(map, error);
    if (!checksum) {
        return NavigationFailure{NavigationFailure::Cause::Unreadable, error};
    }
    return NavigationMatch{*checksum, header.mapChecksum};
}

// Needs a replacement that has already begun, and leaves commit or abandon to the caller, on
// success as on failure.
std::optional<NavigationFailure> copyNavigationFile(const fileio::InputFile& source,
                                                    std::int32_t checksum,
                                                    fileio::SafeReplacement& out) {
    NavigationHeader header;
    NavigationHead head;
    if (auto failed = readNavigationHeader(source, header, head)) {
        return failed;
    }
    const NavigationHead changed = withMapChecksum(head, checksum);
    const auto rest = source.size() - static_cast<std::int64_t>(changed.size());
    if (out.write(reinterpret_cast<const char*>(changed.data()), changed.size()) &&
        out.copyFrom(source, static_cast<std::int64_t>(changed.size()), rest)) {
        return std::nullopt;
    }
    // The copy can fail on either side, so sourceFailed() decides whether the file read or the
    // file written is to blame.
    return NavigationFailure{out.sourceFailed() ? NavigationFailure::Cause::Unreadable
                                                : NavigationFailure::Cause::Unwritten,
                             out.error()};
}

// A stamp means that source is the target itself and that the caller holds its lock: begin() is
// then told not to take the lock, and the commit goes through only if the file still matches the
// stamp. Without one, the lock is taken here.
std::optional<NavigationFailure> writeNavigationFile(
    const fileio::InputFile& source, const std::string& targetPath, std::int32_t checksum,
    const std::optional<fileio::FileStamp>& inPlaceStamp) {
    NavigationHeader header;
    NavigationHead head;
    if (auto failed = readNavigationHeader(source, header, head)) {
        return failed;
    }
    fileio::SafeReplacement replacement;
    if (!replacement.begin(targetPath, inPlaceStamp ? fileio::TargetLock::HeldByCaller
                                                    : fileio::TargetLock::Take)) {
        return NavigationFailure{NavigationFailure::Cause::Unwritten, replacement.error()};
    }
    if (auto failed = copyNavigationFile(source, checksum, replacement)) {
        replacement.abandon();
        return failed;
    }
    const bool committed =
        inPlaceStamp ? replacement.commitIfUnchanged(*inPlaceStamp) : replacement.commit();
    // Asked before committed, because a change by another program also shows up as a commit that
    // did not happen and would be reported as a write error.
    if (replacement.changedMeanwhile()) {
        return NavigationFailure{NavigationFailure::Cause::ChangedMeanwhile, {}};
    }
    if (!committed) {
        // The new file is already in place here, so there is nothing left to abandon.
        if (replacement.replaced()) {
            return NavigationFailure{NavigationFailure::Cause::NotFlushed, replacement.error()};
        }
        replacement.abandon();
        return NavigationFailure{NavigationFailure::Cause::Unwritten, replacement.error()};
    }
    return std::nullopt;
}

namespace {

// Names the file a failure is about: the one read for a fault in reading it, the one written
// for a fault in writing it.
std::string carryFailureText(const NavigationFailure& failure, const std::string& oldPath,
                             const std::string& newPath) {
    const bool reading = failure.cause == NavigationFailure::Cause::NotNavigation ||
                         failure.cause == NavigationFailure::Cause::Unreadable;
    return navigationFailureText(failure, reading ? oldPath : newPath);
}

}  // namespace

NavigationCarried carryNavigationFrom(
    const std::string& oldPath, const std::string& newMapPath,
    const std::function<NavigationSource(const std::string& newPath)>& openSource) {
    using Result = NavigationCarried::Result;
    const std::string newPath = navigationPathFor(newMapPath);
    if (newPath.empty()) {
        return {Result::Unnamed,
                "The new map [" + newMapPath +
                    "] has no name ending in .bsp, so the bots' navigation file [" + oldPath +
                    "] was not written beside it."};
    }
    fileio::IoError error;
    const auto map = fileio::InputFile::open(newMapPath, &error);
    // The checksum is taken from the map on disk, so the new map must be completely written before
    // this call. If opening fails, error already holds the reason and no checksum is tried.
    const auto checksum = map ? mapChecksumOf(*map, error) : std::nullopt;
    if (!checksum) {
        return {Result::Failed,
                "The new map [" + newMapPath +
                    "] cannot be read for its checksum: " + fileio::systemMessage(error.code) +
                    "; the bots' navigation file was not written."};
    }
    // Called only once the checksum is known, so a new map that cannot be read leaves the
    // navigation file unopened and unlocked.
    const NavigationSource source = openSource(newPath);
    if (!source.file) {
        return {Result::Failed, source.failure};
    }
    if (const auto failure =
            writeNavigationFile(*source.file, newPath, *checksum, source.inPlaceStamp)) {
        return {Result::Failed, carryFailureText(*failure, oldPath, newPath)};
    }
    return {Result::Written, "Wrote the bots' navigation file [" + newPath + "] for the new map."};
}

NavigationCarried carryNavigationFile(const std::string& oldMapPath,
                                      const std::string& newMapPath) {
    const std::string oldPath = navigationPathFor(oldMapPath);
    struct stat st {};
    // Any failure of stat counts as no file beside the map, and the empty message gives the caller
    // nothing to show.
    if (oldPath.empty() || ::stat(oldPath.c_str(), &st) != 0) {
        return {NavigationCarried::Result::NoneBeside, {}};
    }
    return carryNavigationFrom(oldPath, newMapPath, [&](const std::string& newPath) {
        NavigationSource source;
        fileio::IoError error;
        // In place, the file is locked before it is read, as every file replaced in place is.
        if (fileio::isSameFile(oldPath, newPath)) {
            fileio::FileStamp asRead;
            if (fileio::lockForChange(oldPath, source.file, asRead, error) ==
                fileio::ChangeLock::Locked) {
                // Setting the stamp is what switches writeNavigationFile to its in-place path.
                source.inPlaceStamp = asRead;
            } else {
                // Success is judged by file alone in carryNavigationFrom, so one left set without
                // the lock would go on to be written.
                source.file.reset();
            }
        } else {
            source.file = fileio::InputFile::open(oldPath, &error);
        }
        if (!source.file) {
            source.failure =
                carryFailureText({NavigationFailure::Cause::Unreadable, error}, oldPath, newPath);
        }
        return source;
    });
}

}  // namespace vantor::bsp

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "fileio/binary_file.h"
#include "fileio/file_lock.h"
#include "fileio/io_error.h"
#include "fileio/safe_replacement.h"

namespace vantor::bsp {

// The bots' navigation file (".aas") that a map compiler leaves beside a map. Its header is
// the ident "EAAS", a version, and the check sum of the map it was made for (bsp/map_checksum.h);
// the engine refuses a file whose check sum is not the map's. From version 5 on, every header
// byte after the version is XORed with a key that grows with its place, so the check sum is
// read and written through that key.
constexpr std::size_t kNavigationHeadSize = 12;
using NavigationHead = std::array<unsigned char, kNavigationHeadSize>;

struct NavigationHeader {
    std::int32_t version = 0;
    std::int32_t mapChecksum = 0;
};

// None when the bytes are not the head of a navigation file of a known version.
std::optional<NavigationHeader> readNavigationHead(const NavigationHead& head);
// The same head carrying checksum instead; nothing else in it changes.
NavigationHead withMapChecksum(const NavigationHead& head, std::int32_t checksum);

// The navigation file a map at mapPath would have beside it: its ".bsp" as ".aas", in the same
// case as the map's extension; empty when the map's name does not end in ".bsp".
std::string navigationPathFor(const std::string& mapPath);

struct NavigationFailure {
    enum class Cause {
        Unreadable,     // error
        NotNavigation,  // the file does not begin as a navigation file does
        Unwritten,      // error
        ChangedMeanwhile,
        NotFlushed,  // error: renamed into place, but its folder could not be flushed
    };
    Cause cause = Cause::Unreadable;
    fileio::IoError error;
};

// "The bots' navigation file [<path>] ...": one sentence for a failure about the file at path.
std::string navigationFailureText(const NavigationFailure& failure, const std::string& path);

// The head of the navigation file source, or why it cannot be read as one.
std::optional<NavigationFailure> readNavigationHeader(const fileio::InputFile& source,
                                                      NavigationHeader& header,
                                                      NavigationHead& head);

// Whether a navigation file was made for a map: their two checksums.
struct NavigationMatch {
    std::int32_t mapChecksum = 0;
    std::int32_t navigationChecksum = 0;
    bool matches() const { return mapChecksum == navigationChecksum; }
};
std::variant<NavigationMatch, NavigationFailure> matchNavigation(
    const fileio::InputFile& map, const fileio::InputFile& navigation);

// Writes source into out (begun by the caller) carrying checksum; out is not committed.
std::optional<NavigationFailure> copyNavigationFile(const fileio::InputFile& source,
                                                    std::int32_t checksum,
                                                    fileio::SafeReplacement& out);

// Writes source as targetPath, carrying checksum, through a safe replacement. In place
// (targetPath names source), the caller holds source's lock and gives the stamp it read it with:
// a change by another program meanwhile is kept, not overwritten.
std::optional<NavigationFailure> writeNavigationFile(
    const fileio::InputFile& source, const std::string& targetPath, std::int32_t checksum,
    const std::optional<fileio::FileStamp>& inPlaceStamp = std::nullopt);

// What became of the navigation file beside a map that was written anew.
struct NavigationCarried {
    enum class Result {
        NoneBeside,  // the old map has no navigation file beside it
        Written,     // text says where
        Unnamed,     // the new map's name does not end in ".bsp": no name for the file beside it
        Failed,      // text says why
    };
    Result result = Result::NoneBeside;
    std::string text;
};

// The old navigation file opened to be read, or the sentence saying why it could not be.
struct NavigationSource {
    std::optional<fileio::InputFile> file;
    // In place: the stamp the file was locked and read with (the caller holds its lock).
    std::optional<fileio::FileStamp> inPlaceStamp;
    std::string failure;
};

// The navigation file named oldPath in messages (a file, or a member of an archive), which
// openSource opens once the new map's name and checksum are known, written as the file beside
// the map at newMapPath with that map's checksum. openSource is given the new file's path.
NavigationCarried carryNavigationFrom(
    const std::string& oldPath, const std::string& newMapPath,
    const std::function<NavigationSource(const std::string& newPath)>& openSource);

// After the map at newMapPath was written from the map at oldMapPath (the same path for a map
// replaced in place): the navigation file beside the old map, carrying the new map's checksum,
// written beside the new map, or over itself in place, and nothing else in it changed.
NavigationCarried carryNavigationFile(const std::string& oldMapPath, const std::string& newMapPath);

}  // namespace vantor::bsp

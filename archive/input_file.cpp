/*
 * Lets commands treat a file and a member of an archive as the same kind of input. Each function
 * first asks whether the text names a member; if so it goes through the archive, otherwise through
 * the file system. The archive is opened afresh on each call and nothing is kept between calls, so
 * two calls on one input may see different contents if the archive changes in between.
 */
#include "archive/input_file.h"

#include <sys/stat.h>

#include "archive/archive_path.h"
#include "archive/pk3_archive.h"
#include "bsp/map_checksum.h"
#include "bsp/navigation_file.h"

namespace vantor::archive {

OpenedInput openInput(const std::string& text) {
    if (const auto member = splitMemberPath(text)) {
        auto opened = Pk3Archive::open(member->archive);
        if (auto* failure = std::get_if<ArchiveFailure>(&opened)) {
            return *failure;
        }
        // The limit is 2147483648 bytes; a larger member comes back as a failure instead of being
        // unpacked.
        auto unpacked = std::get<Pk3Archive>(opened).unpack(member->member, kMaxMapMemberSize);
        if (auto* failure = std::get_if<ArchiveFailure>(&unpacked)) {
            return *failure;
        }
        // std::get gives an lvalue, so the move has to be written out to hand the file over
        // instead of copying it.
        return std::move(std::get<fileio::InputFile>(unpacked));
    }
    fileio::IoError error;
    if (auto file = fileio::InputFile::open(text, &error)) {
        return std::move(*file);
    }
    return error;
}

std::string openFailureText(const OpenedInput& failed) {
    if (const auto* failure = std::get_if<ArchiveFailure>(&failed)) {
        return archiveFailureText(*failure);
    }
    if (const auto* error = std::get_if<fileio::IoError>(&failed)) {
        return "Could not read the file [" + error->path +
               "]: " + fileio::systemMessage(error->code) + ".";
    }
    // Reached when the input did open: there is no failure to tell, so the text is empty.
    return {};
}

std::optional<std::string> navigationBeside(const std::string& mapInput) {
    if (const auto member = splitMemberPath(mapInput)) {
        const auto opened = Pk3Archive::open(member->archive);
        const auto* archive = std::get_if<Pk3Archive>(&opened);
        // An archive that cannot be opened counts as having no navigation file; the reason is
        // dropped here.
        const auto navigation = archive ? archive->navigationFor(member->member) : std::nullopt;
        if (!navigation) {
            return std::nullopt;
        }
        return memberPathText(member->archive, *navigation);
    }
    const std::string path = bsp::navigationPathFor(mapInput);
    struct stat st {};
    // An empty path means that no navigation name could be made from the input. Any failure of
    // stat, not only a missing file, counts as none.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return path;
}

bsp::NavigationCarried carryNavigation(const std::string& mapInput, const std::string& newMapPath) {
    using Result = bsp::NavigationCarried::Result;
    if (!splitMemberPath(mapInput)) {
        return bsp::carryNavigationFile(mapInput, newMapPath);
    }
    const auto from = navigationBeside(mapInput);
    if (!from) {
        return {Result::NoneBeside, {}};
    }
    // The callback ignores its argument and opens the member found above, so nothing is unpacked
    // until it is called. A failure travels back as a sentence in source.failure, with source.file
    // left empty.
    return bsp::carryNavigationFrom(*from, newMapPath, [&](const std::string&) {
        bsp::NavigationSource source;
        OpenedInput old = openInput(*from);
        if (auto* file = std::get_if<fileio::InputFile>(&old)) {
            source.file = std::move(*file);
        } else {
            source.failure = openFailureText(old);
        }
        return source;
    });
}

std::vector<std::string> expandArchives(const std::vector<std::string>& inputs) {
    std::vector<std::string> expanded;
    for (const std::string& input : inputs) {
        // A member such as "b.pk3:maps/x.bsp" does not end in ".pk3", so it passes through
        // unchanged. Given "a.bsp" and "b.pk3" with maps x and y, the result is "a.bsp",
        // "b.pk3:maps/x.bsp", "b.pk3:maps/y.bsp".
        if (!isArchivePath(input)) {
            expanded.push_back(input);
            continue;
        }
        const auto opened = Pk3Archive::open(input);
        const auto* archive = std::get_if<Pk3Archive>(&opened);
        const std::vector<std::string> maps =
            archive ? archive->mapNames() : std::vector<std::string>{};
        // A failed open and an archive without maps both end up as an empty list, so one test
        // keeps the input in either case.
        if (maps.empty()) {
            expanded.push_back(input);
        }
        for (const std::string& map : maps) {
            expanded.push_back(memberPathText(input, map));
        }
    }
    return expanded;
}

}  // namespace vantor::archive

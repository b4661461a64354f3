/*
 * Lets the window code treat a map on disk and a map inside an archive alike. Each function splits
 * the path first: without a member part it works on the plain path, otherwise on the archive and
 * the member name separately.
 */
#include "app/map_member.h"

#include <filesystem>
#include <variant>

#include "app/full_path.h"
#include "archive/archive_path.h"
#include "archive/input_file.h"
#include "bsp/new_map_path.h"
#include "fileio/file_identity.h"

namespace vantor::app {

// For a plain file both fields stay empty, which is not a failure: callers test failure first,
// then file, and fall back to the path.
MapMember unpackMapMember(const std::string& map) {
    MapMember member;
    if (!isMapMember(map)) {
        return member;
    }
    archive::OpenedInput opened = archive::openInput(map);
    if (auto* file = std::get_if<fileio::InputFile>(&opened)) {
        member.file.emplace(std::move(*file));
    } else {
        member.failure = archive::openFailureText(opened);
    }
    return member;
}

bool isMapMember(const std::string& map) {
    return archive::splitMemberPath(map).has_value();
}

std::string folderOfMap(const std::string& map) {
    const auto member = archive::splitMemberPath(map);
    return std::filesystem::path(fullPath(member ? member->archive : map)).parent_path().string();
}

std::string newMapPathOf(const std::string& map) {
    const auto member = archive::splitMemberPath(map);
    if (!member) {
        return bsp::deriveNewBspPath(map);
    }
    const std::string name = std::filesystem::path(member->member).filename().string();
    // The member's folders are dropped: for "/a/b.pk3:maps/q.bsp" the new name is derived from
    // "q.bsp" and placed in "/a".
    return (std::filesystem::path(folderOfMap(map)) / bsp::deriveNewBspPath(name)).string();
}

bool isSameMap(const std::string& a, const std::string& b) {
    const auto first = archive::splitMemberPath(a);
    const auto second = archive::splitMemberPath(b);
    if (first || second) {
        // A member never equals a plain file, and member names must match exactly, including case.
        return first && second && first->member == second->member &&
               fileio::isSameFile(first->archive, second->archive);
    }
    return fileio::isSameFile(a, b);
}

}  // namespace vantor::app

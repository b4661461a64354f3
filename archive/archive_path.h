#pragma once

#include <optional>
#include <string>

namespace vantor::archive {

// A member named inside an archive on the command line: "ARCHIVE.pk3:maps/NAME.bsp".
struct MemberPath {
    std::string archive;
    std::string member;
};

// True when path names an archive by its extension (".pk3", any case).
bool isArchivePath(const std::string& path);

// Splits text at the first ".pk3:" (any case) into the archive and the member. A text that names
// an existing file as it stands is that file, so a colon in a file's own name still works.
std::optional<MemberPath> splitMemberPath(const std::string& text);

// "ARCHIVE.pk3:maps/NAME.bsp", as messages name a member.
std::string memberPathText(const std::string& archive, const std::string& member);

}  // namespace vantor::archive

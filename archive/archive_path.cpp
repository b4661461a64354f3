/*
 * Recognises archive paths by their text, and splits and joins the form that names a member inside
 * one. No archive is opened here, so a successful split does not prove that the archive or the
 * member exists.
 */
#include "archive/archive_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace vantor::archive {

namespace {

constexpr std::string_view kExtension = ".pk3";

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char may hold for
               // bytes above 127.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool isArchivePath(const std::string& path) {
    // Strictly longer, so a bare ".pk3" with no name before it is not an archive.
    return path.size() > kExtension.size() &&
           equalsIgnoringCase(std::string_view(path).substr(path.size() - kExtension.size()),
                              kExtension);
}

std::optional<MemberPath> splitMemberPath(const std::string& text) {
    struct stat st {};
    if (::stat(text.c_str(), &st) == 0) {
        return std::nullopt;
    }
    const std::string_view view(text);
    // Starting at 1 keeps at least one character before the extension, and the bound keeps the
    // colon's index inside the text. In "a.pk3:maps/x.bsp" at is 1, the colon is at 5, and the
    // parts are "a.pk3" and "maps/x.bsp". "a.pk3:" gives an empty member.
    for (std::size_t at = 1; at + kExtension.size() < view.size(); ++at) {
        if (view[at + kExtension.size()] == ':' &&
            equalsIgnoringCase(view.substr(at, kExtension.size()), kExtension)) {
            return MemberPath{text.substr(0, at + kExtension.size()),
                              text.substr(at + kExtension.size() + 1)};
        }
    }
    return std::nullopt;
}

std::string memberPathText(const std::string& archive, const std::string& member) {
    return archive + ":" + member;
}

}  // namespace vantor::archive

/*
 * Collects new versions of maps that live inside archives and writes each archive once, however
 * many of its maps changed. open has to come first: it fills m_edits with one entry per archive,
 * and unpack and stage refuse an input whose archive has none. stage adds a new map, and its
 * navigation file if there is one, to the entry; writeAll then writes the entries that received
 * something. The mutex of an entry guards only the lists stage appends to, so open must be over
 * before staging begins and staging must be over before writeAll, which takes no lock.
 */
#include "archive/archive_edits.h"

#include "archive/archive_path.h"
#include "archive/input_file.h"
#include "bsp/map_checksum.h"
#include "bsp/navigation_file.h"
#include "fileio/paths.h"
#include "fileio/safe_replacement.h"

namespace vantor::archive {

namespace {

// "maps/a.pk3" gives "a.pk3"; a path without a slash comes back whole.
std::string baseNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> ArchiveEdits::open(const std::vector<std::string>& inputs,
                                              const std::string& folder) {
    m_folder = folder;
    for (const std::string& input : inputs) {
        const auto member = splitMemberPath(input);
        // Plain files are passed over, and so is a second map of an archive that is already open,
        // so both maps share one entry and one rewrite.
        if (!member || m_edits.count(member->archive)) {
            continue;
        }
        auto opened = Pk3Archive::open(member->archive, OpenFor::Change);
        // The first archive that fails ends the call with its message; those opened before it stay
        // in m_edits.
        if (auto* failure = std::get_if<ArchiveFailure>(&opened)) {
            return archiveFailureText(*failure);
        }
        m_edits.emplace(member->archive,
                        std::make_unique<Edit>(std::move(std::get<Pk3Archive>(opened))));
    }
    return std::nullopt;
}

// Returns null for a plain file or an archive that was not opened, and writes the member name only
// on success. Callers that need just the entry pass null for member.
ArchiveEdits::Edit* ArchiveEdits::editOf(const std::string& input, std::string* member) const {
    const auto split = splitMemberPath(input);
    if (!split) {
        return nullptr;
    }
    const auto it = m_edits.find(split->archive);
    if (it == m_edits.end()) {
        return nullptr;
    }
    if (member) {
        *member = split->member;
    }
    return it->second.get();
}

// New content is prepared where the archive will be written: in the output folder if one was
// given, otherwise beside the archive itself.
std::string ArchiveEdits::stagingFolder(const std::string& input) const {
    if (!m_folder.empty()) {
        return m_folder;
    }
    const auto member = splitMemberPath(input);
    return fileio::folderOf(member ? member->archive : input);
}

// Tells only that the archive is open, not that it contains the member.
bool ArchiveEdits::holds(const std::string& input) const {
    return editOf(input, nullptr);
}

std::variant<fileio::InputFile, std::string> ArchiveEdits::unpack(const std::string& input) const {
    std::string member;
    Edit* edit = editOf(input, &member);
    if (!edit) {
        return "The archive of [" + input + "] is not open.";
    }
    auto unpacked = edit->archive.unpack(member, kMaxMapMemberSize);
    if (auto* failure = std::get_if<ArchiveFailure>(&unpacked)) {
        return archiveFailureText(*failure);
    }
    return std::move(std::get<fileio::InputFile>(unpacked));
}

// Everything that can fail happens before the lock is taken, so an error text means that neither
// the map nor its navigation file was staged. The slow copying also stays outside the lock.
std::optional<std::string> ArchiveEdits::stage(const std::string& input, fileio::InputFile newMap,
                                               const std::optional<std::string>& navigationFrom,
                                               std::vector<std::string>& statuses) {
    std::string member;
    Edit* edit = editOf(input, &member);
    if (!edit) {
        return "The archive of [" + input + "] is not open.";
    }
    std::optional<fileio::InputFile> newNavigation;
    std::string navigationName;
    if (navigationFrom) {
        // A navigation file the archive already has for this map keeps its member name; only
        // without one is the name derived from the map's.
        navigationName =
            edit->archive.navigationFor(member).value_or(bsp::navigationPathFor(member));
        if (navigationName.empty()) {
            return "The map [" + input +
                   "] has no name ending in .bsp, so the bots' navigation "
                   "file [" +
                   *navigationFrom + "] was not written beside it.";
        }
        const std::string name = memberPathText(edit->archive.path(), navigationName);
        OpenedInput old = openInput(*navigationFrom);
        if (!std::holds_alternative<fileio::InputFile>(old)) {
            return openFailureText(old);
        }
        fileio::IoError error;
        // Read from the new map while newMap still holds it, as it is moved into the staged list
        // further down. The copied navigation file has to carry this checksum.
        const auto checksum = bsp::mapChecksumOf(newMap, error);
        if (!checksum) {
            return "Could not read the new map [" + input + "]: " + error.describe() + ".";
        }
        fileio::SafeReplacement out;
        if (!out.beginUnnamed(stagingFolder(input), name)) {
            return "Could not make room for [" + name + "]: " + out.error().describe() + ".";
        }
        if (auto failed =
                bsp::copyNavigationFile(std::get<fileio::InputFile>(old), *checksum, out)) {
            return bsp::navigationFailureText(*failed, *navigationFrom);
        }
        // The file can be taken over only after a successful commit, hence the order within the
        // condition.
        if (!out.commit() || !(newNavigation = out.takeUnnamedFile())) {
            return "Could not make room for [" + name + "]: " + out.error().describe() + ".";
        }
        statuses.push_back("The bots' navigation file [" + name +
                           "] takes the new map's checksum.");
    }
    const std::lock_guard<std::mutex> hold(edit->mutex);
    // Remembered beside the content so that writeAll can name the inputs lost if this archive
    // cannot be written.
    edit->inputs.push_back(input);
    edit->staged.emplace_back(member, std::move(newMap));
    if (newNavigation) {
        edit->staged.emplace_back(navigationName, std::move(*newNavigation));
    }
    return std::nullopt;
}

ArchiveEdits::Written ArchiveEdits::writeAll() {
    const std::string& folder = m_folder;
    Written written;
    for (auto& [path, edit] : m_edits) {
        // An archive that was opened but received nothing is left alone and is not copied to the
        // output folder either.
        if (edit->staged.empty()) {
            continue;
        }
        std::vector<MemberReplacement> replacements;
        for (const auto& [member, content] : edit->staged) {
            // These pointers lead into edit->staged, which must not change until writeWith
            // returns.
            replacements.push_back({member, &content});
        }
        // An empty target means the archive is replaced in place. With the folder "out",
        // "/games/a.pk3" is written to "out/a.pk3".
        const std::string target = folder.empty() ? std::string() : folder + "/" + baseNameOf(path);
        if (const auto failure = edit->archive.writeWith(replacements, target)) {
            // An archive is written as a whole, so one failure loses all the inputs staged for it;
            // the remaining archives are still tried.
            written.failures.push_back(archiveFailureText(*failure));
            written.lostInputs.insert(written.lostInputs.end(), edit->inputs.begin(),
                                      edit->inputs.end());
            continue;
        }
        written.statuses.push_back(target.empty() ? "Replaced the archive [" + path + "]."
                                                  : "Wrote the archive [" + target + "].");
    }
    return written;
}

}  // namespace vantor::archive

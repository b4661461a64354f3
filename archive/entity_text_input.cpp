/*
 * Finds out what an input holds and sets up the source its entity text is read from. Both forms of
 * open() end in classify(), which probes the header: a map is read through its entity lump, a
 * member that is no map through a plain file source, and a plain file on disk is left to its
 * reader by a null source(). All of them read through m_file, which points at this object's own
 * file or at the caller's, so that file must stay open meanwhile.
 */
#include "archive/entity_text_input.h"

#include <utility>
#include <variant>

#include "archive/archive_failure.h"
#include "archive/archive_path.h"
#include "archive/input_file.h"
#include "archive/pk3_archive.h"
#include "bsp/cut_short.h"
#include "bsp/export_failure.h"

namespace vantor::archive {

namespace {

// A bare archive is no text: its zip bytes would read as a page of grammar errors.
std::string bareArchiveText(const std::string& name) {
    const auto opened = Pk3Archive::open(name);
    if (const auto* failure = std::get_if<ArchiveFailure>(&opened)) {
        return archiveFailureText(*failure);
    }
    const std::vector<std::string> maps = std::get<Pk3Archive>(opened).mapNames();
    if (maps.empty()) {
        return "The archive [" + name + "] holds no map.";
    }
    // The first map serves as the example, so the user can copy a name that works.
    return "The archive [" + name + "] holds " + std::to_string(maps.size()) +
           (maps.size() == 1 ? " map" : " maps") + "; name one, as [" +
           memberPathText(name, maps.front()) + "].";
}

}  // namespace

std::optional<std::string> EntityTextInput::open(const std::string& name) {
    // The member form is tested first because a member's own name may end in ".pk3": "a.pk3:b.pk3"
    // names a member, not a bare archive.
    const bool member = splitMemberPath(name).has_value();
    if (!member && isArchivePath(name)) {
        return bareArchiveText(name);
    }
    OpenedInput opened = openInput(name);
    if (std::holds_alternative<ArchiveFailure>(opened)) {
        return openFailureText(opened);
    }
    // What is left is an IoError from a plain path. No sentence is returned, so callers must look
    // at unopened() or file() to learn that nothing was opened.
    if (!std::holds_alternative<fileio::InputFile>(opened)) {
        m_onDisk = true;
        m_unopened = openFailureText(opened);
        return std::nullopt;
    }
    m_ownFile = std::move(std::get<fileio::InputFile>(opened));
    // This points into the object itself, so a copy would point at the original's file; the class
    // forbids copying.
    m_file = &*m_ownFile;
    return classify(name, member);
}

std::optional<std::string> EntityTextInput::open(const std::string& name,
                                                 const fileio::InputFile& file) {
    m_file = &file;
    return classify(name, splitMemberPath(name).has_value());
}

std::optional<std::string> EntityTextInput::classify(const std::string& name, bool member) {
    m_probe = bsp::ClassifyBspFile(*m_file);
    // A header that cannot be read is no text to read either.
    if (m_probe.readError.isSet()) {
        return m_probe.message;
    }
    if (!m_probe.recognised) {
        // A member has no path of its own on disk, so its text must come from m_text; a plain file
        // can be read by its path.
        m_onDisk = !member;
        if (member) {
            m_text.open(*m_file);
        }
        return std::nullopt;
    }
    // The order matters: the lump must be open before its cut and its length can be asked about.
    if (const auto failure = m_lump.open(*m_file, m_probe.layout)) {
        return bsp::lumpReadFailureText(*failure, name);
    }
    // The zeros that stand in for what the file lacks would be read as the map's own text.
    if (m_lump.cutShort()) {
        return bsp::cutShortText(name, *m_lump.cutShort());
    }
    if (m_lump.holdsNoText()) {
        return bsp::emptyEntityLumpText(name, m_lump.length());
    }
    return std::nullopt;
}

std::optional<fileio::InputFile> EntityTextInput::takeFile() {
    // Cleared first, as the file it may point at is about to leave this object. The exchange also
    // leaves m_ownFile empty, where a plain move would leave it holding a moved-from file. A
    // caller's file is not handed over: the result is then none.
    m_file = nullptr;
    return std::exchange(m_ownFile, std::nullopt);
}

fileio::ByteSource* EntityTextInput::source() {
    if (m_onDisk) {
        return nullptr;
    }
    if (isMap()) {
        return &m_lump;
    }
    return &m_text;
}

}  // namespace vantor::archive

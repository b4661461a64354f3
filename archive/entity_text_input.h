#pragma once

#include <optional>
#include <string>

#include "bsp/entity_lump_source.h"
#include "bsp/probe.h"
#include "fileio/binary_file.h"
#include "fileio/byte_source.h"

namespace vantor::archive {

// An input of the commands that read entity text without writing it (check, verify, census,
// tree): an entities file, a map, or either inside an archive ("ARCHIVE.pk3:maps/NAME.bsp"). A
// map gives its entity lump as its export would write it, made in memory as it is read, so each
// command reads the lines the map's export holds and no file is written.
class EntityTextInput {
public:
    EntityTextInput() = default;
    EntityTextInput(const EntityTextInput&) = delete;
    EntityTextInput& operator=(const EntityTextInput&) = delete;

    // Opens the input as the user named it and tells what it is. Returns why it cannot be read,
    // a sentence that names it, for a map whose entity lump cannot be read (damaged, cut short,
    // of no length), a member that cannot be unpacked or a bare archive. A file that cannot be
    // opened at all is left to its reader, which says so as it does of any entities file. Safe to
    // call on several objects from several threads at once.
    std::optional<std::string> open(const std::string& name);
    // The same over a file the caller has opened (a member unpacked, a file locked) and keeps
    // open while this object is read; name only names it.
    std::optional<std::string> open(const std::string& name, const fileio::InputFile& file);

    bool isMap() const { return m_probe.recognised; }
    // The map's version and layout as the probe found them.
    const bsp::ProbeOutcome& probe() const { return m_probe; }
    // The text of a map or a member, from its start; null for an entities file on disk, which
    // its reader reads by its path (in parts at once when it is large).
    fileio::ByteSource* source();
    // The map's entity lump, once open() found a map.
    const bsp::EntityLumpSource& lump() const { return m_lump; }

    // The file read: the map, the member or the entities file on disk; null when it could not be
    // opened, and then unopened() says why.
    const fileio::InputFile* file() const { return m_file; }
    const std::optional<std::string>& unopened() const { return m_unopened; }
    // Hands over the file this object opened, once it has been read.
    std::optional<fileio::InputFile> takeFile();

private:
    std::optional<std::string> classify(const std::string& name, bool member);

    std::optional<fileio::InputFile> m_ownFile;
    const fileio::InputFile* m_file = nullptr;
    std::optional<std::string> m_unopened;
    bsp::ProbeOutcome m_probe;
    bsp::EntityLumpSource m_lump;
    fileio::FileSource m_text;
    bool m_onDisk = false;
};

}  // namespace vantor::archive

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bsp/cut_short.h"
#include "bsp/export_failure.h"
#include "fileio/binary_file.h"
#include "fileio/byte_source.h"

namespace vantor::bsp {

// A map's entity lump in the form the export writes it (each LF as CR LF, every other byte as it
// is), made from the map file a block at a time. The export writes it to a file; the window
// checks it without writing one. Bytes of the lump past the end of the file read as zero.
class EntityLumpSource final : public fileio::ByteSource {
public:
    EntityLumpSource() = default;
    EntityLumpSource(const EntityLumpSource&) = delete;
    EntityLumpSource& operator=(const EntityLumpSource&) = delete;

    // Opens the map and finds its entity lump. Returns why when that cannot be done, nothing
    // when the lump is ready to read.
    std::optional<ExportFailure> open(const std::string& bspPath, const BspLayout& layout);
    // The same over a map the caller has opened and keeps open while this source is read.
    std::optional<ExportFailure> open(const fileio::InputFile& map, const BspLayout& layout);

    // The entity lump's length as its directory entry gives it (0 or less: no entities).
    std::int32_t length() const { return m_length; }
    const fileio::InputFile& map() const { return *m_map; }
    // Where the map ends before its directory or one of its lumps does (the entity lump named
    // first): the lump still reads as length bytes, zeros in place of what the file does not
    // hold, but no more bytes than the whole file has.
    const std::optional<CutShort>& cutShort() const { return m_cutShort; }

    // A lump of length 0 or less holds no entities: the export writes it as the empty file, but
    // a reader of the map's entities would take a damaged map for one without any.
    bool holdsNoText() const { return m_length <= 0; }

    // Before the first read: how many bytes the lump reads as, its length and a CR for each LF,
    // for a reader that holds them to make room for them once; -1 when the map cannot be read.
    std::int64_t exportedLength() const;

    std::int64_t read(char* buffer, std::size_t size) override;
    bool exhausted() const override { return m_left == 0 && m_pending.empty() && !m_lineFeedOwed; }
    const fileio::IoError& error() const override { return m_error; }

private:
    std::optional<fileio::InputFile> m_ownMap;
    const fileio::InputFile* m_map = nullptr;
    std::optional<CutShort> m_cutShort;
    std::int32_t m_length = 0;
    std::int64_t m_next = 0;  // file offset of the next lump byte to read
    std::int64_t m_left = 0;  // lump bytes not read yet
    std::vector<char> m_block;
    std::string_view m_pending;   // read, not yet handed out
    bool m_lineFeedOwed = false;  // a CR went out; its LF did not fit
    fileio::IoError m_error;
};

// "The BSP file [<path>] is damaged: its entity lump has a length of <length>, so it holds no
// entities."
std::string emptyEntityLumpText(const std::string& mapPath, std::int32_t length);

}  // namespace vantor::bsp

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/binary_file.h"
#include "fileio/byte_source.h"

namespace vantor::bsp {

// A map's entity lump in the form the export writes it (each LF as CR LF, every other byte as it
// is), made from the map file a block at a time. The export writes it to a file; the window
// checks it without writing one. Bytes of the lump past the end of the file read as zero.
class EntityLumpSource final : public fileio::ByteSource {
public:
    // Opens the map and finds its entity lump. Returns the export's status text when that cannot
    // be done, nothing when the lump is ready to read. notDone is what the text says did not
    // happen: the export's "exported", or "written" for the tools that read the lump to write
    // something else.
    std::optional<std::string> open(const std::string& bspPath, std::int32_t numLumps,
                                    std::int32_t entityLumpIndex,
                                    std::string_view notDone = "exported");

    // The entity lump's length as its directory entry gives it (0 or less: no entities).
    std::int32_t length() const { return m_length; }
    const fileio::InputFile& map() const { return *m_map; }

    std::int64_t read(char* buffer, std::size_t size) override;
    bool exhausted() const override { return m_left == 0 && m_pending.empty() && !m_lineFeedOwed; }
    const fileio::IoError& error() const override { return m_error; }

private:
    std::optional<fileio::InputFile> m_map;
    std::int32_t m_length = 0;
    std::int64_t m_next = 0;  // file offset of the next lump byte to read
    std::int64_t m_left = 0;  // lump bytes not read yet
    std::vector<char> m_block;
    std::string_view m_pending;   // read, not yet handed out
    bool m_lineFeedOwed = false;  // a CR went out; its LF did not fit
    fileio::IoError m_error;
};

}  // namespace vantor::bsp

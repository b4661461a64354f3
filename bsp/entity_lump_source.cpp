#include "bsp/entity_lump_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "bsp/bsp_directory.h"

namespace vantor::bsp {

namespace {
constexpr std::size_t kBlockSize = 1 << 20;
constexpr std::int64_t kPageSize = 4096;
}  // namespace

std::optional<std::string> EntityLumpSource::open(const std::string& bspPath, std::int32_t numLumps,
                                                  std::int32_t entityLumpIndex,
                                                  std::string_view notDone) {
    if (bspPath.empty()) {
        return std::string("Could not open BSP file for reading. [no BSP file was chosen]");
    }
    fileio::IoError error;
    m_map = fileio::InputFile::open(bspPath, &error);
    if (!m_map) {
        return "Could not open BSP file for reading. [" + error.describe() + "]";
    }
    BspLump entry;
    if (entityLumpIndex >= 0 && entityLumpIndex < kDirectoryCapacity) {
        fileio::IoError readError;
        entry =
            readDirectory(*m_map, numLumps, &readError)[static_cast<std::size_t>(entityLumpIndex)];
        if (readError.isSet()) {
            return "Could not read the BSP file [" + bspPath +
                   "]: " + fileio::systemMessage(readError.code) + ". Nothing was " +
                   std::string(notDone) + ".";
        }
    }
    m_length = entry.length;
    if (entry.length >= 1) {
        // A lump that starts outside the file or is longer than the whole file is refused.
        const std::int64_t size = m_map->size();
        if (entry.offset < 0 || entry.offset > size || entry.length > size) {
            return "The entity lump (offset " + std::to_string(entry.offset) + ", length " +
                   std::to_string(entry.length) + ") lies outside the BSP file [" + bspPath +
                   "] of " + std::to_string(size) + " bytes; nothing was " + std::string(notDone) +
                   ".";
        }
        m_next = entry.offset;
        m_left = entry.length;
    }
    return std::nullopt;
}

std::int64_t EntityLumpSource::read(char* buffer, std::size_t size) {
    if (m_error.isSet()) {
        return -1;
    }
    std::size_t done = 0;
    while (done < size) {
        if (m_lineFeedOwed) {
            buffer[done++] = '\n';
            m_lineFeedOwed = false;
            continue;
        }
        if (m_pending.empty()) {
            if (m_left == 0) {
                break;
            }
            m_block.resize(kBlockSize);
            // Reads end on page boundaries of the map, whatever offset the lump starts at.
            const std::int64_t toBoundary =
                static_cast<std::int64_t>(kBlockSize) - m_next % kPageSize;
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(m_left, toBoundary));
            const std::int64_t got = m_map->readAt(m_block.data(), want, m_next);
            if (got < 0) {
                m_error = fileio::IoError{m_map->path(), errno};
                return -1;
            }
            // Past the end of the file the lump reads as zero.
            std::memset(m_block.data() + got, 0, want - static_cast<std::size_t>(got));
            m_pending = std::string_view(m_block.data(), want);
            m_next += static_cast<std::int64_t>(want);
            m_left -= static_cast<std::int64_t>(want);
        }
        // A run up to the next LF goes out as it is; the LF as CR LF.
        const std::size_t room = std::min(size - done, m_pending.size());
        const void* lf = std::memchr(m_pending.data(), '\n', room);
        const std::size_t run =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - m_pending.data()) : room;
        std::memcpy(buffer + done, m_pending.data(), run);
        done += run;
        m_pending.remove_prefix(run);
        if (lf && done < size) {
            buffer[done++] = '\r';
            m_pending.remove_prefix(1);
            m_lineFeedOwed = true;
        }
    }
    return static_cast<std::int64_t>(done);
}

}  // namespace vantor::bsp

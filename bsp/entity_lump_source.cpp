#include "bsp/entity_lump_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "bsp/bsp_directory.h"

namespace vantor::bsp {

namespace {
// Has to stay a multiple of kPageSize, or reads would no longer end on page boundaries.
constexpr std::size_t kBlockSize = 1 << 20;
constexpr std::int64_t kPageSize = 4096;
}  // namespace

std::optional<ExportFailure> EntityLumpSource::open(const std::string& bspPath,
                                                    const BspLayout& layout) {
    if (bspPath.empty()) {
        return ExportFailure(ExportFailure::Cause::NoMap);
    }
    fileio::IoError error;
    m_ownMap = fileio::InputFile::open(bspPath, &error);
    if (!m_ownMap) {
        return ExportFailure(ExportFailure::Cause::MapUnopened, error.code);
    }
    return open(*m_ownMap, layout);
}

std::optional<ExportFailure> EntityLumpSource::open(const fileio::InputFile& map,
                                                    const BspLayout& layout) {
    m_map = &map;
    if (!layout.readable()) {
        return ExportFailure(ExportFailure::Cause::LayoutUnknown);
    }
    const std::int64_t size = map.size();
    const std::int32_t entityLumpIndex = layout.entityLumpIndex;
    fileio::IoError readError;
    const BspDirectory directory = readDirectory(map, layout, &readError);
    if (readError.isSet()) {
        return ExportFailure(ExportFailure::Cause::DirectoryUnreadable, readError.code);
    }
    BspLump entry;
    if (entityLumpIndex >= 0 && entityLumpIndex < kDirectoryCapacity) {
        entry = directory[static_cast<std::size_t>(entityLumpIndex)];
    }
    m_length = entry.length;
    if (entry.length >= 1) {
        // A lump that starts outside the file is damaged; one that starts inside and ends past
        // it belongs to a map cut short.
        if (entry.offset < 0 || entry.offset > size) {
            ExportFailure outside(ExportFailure::Cause::LumpOutside);
            outside.lump = entry;
            outside.mapSize = size;
            return outside;
        }
        m_next = entry.offset;
        // Zeros stand for what a map cut short lacks, but never more than the file's own size:
        // a damaged length does not turn a small file into gigabytes of zeros.
        m_left = std::min<std::int64_t>(entry.length, size);
    }
    // One rule for every reader: a map that ends inside any piece is cut short, the entity
    // lump's own end named first since its text then holds zeros.
    m_cutShort = directoryCutShort(size, layout);
    if (!m_cutShort) {
        m_cutShort = lumpCutShort(size, entityLumpIndex, entry, true);
    }
    if (!m_cutShort) {
        m_cutShort = mapCutShort(size, directory, layout);
    }
    return std::nullopt;
}

std::string emptyEntityLumpText(const std::string& mapPath, std::int32_t length) {
    return "The BSP file [" + mapPath + "] is damaged: its entity lump has a length of " +
           std::to_string(length) + ", so it holds no entities.";
}

std::int64_t EntityLumpSource::exportedLength() const {
    std::vector<char> block(1 << 20);
    std::int64_t lineFeeds = 0;
    for (std::int64_t at = m_next; at < m_next + m_left;) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(m_next + m_left - at, static_cast<std::int64_t>(block.size())));
        const std::int64_t got = m_map->readAt(block.data(), want, at);
        if (got <= 0) {
            return -1;
        }
        lineFeeds += std::count(block.data(), block.data() + got, '\n');
        at += got;
    }
    return std::max<std::int64_t>(m_length, 0) + lineFeeds;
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
            // The block may be overwritten only here, where m_pending no longer views any of it.
            m_block.resize(kBlockSize);
            // Reads end on page boundaries of the map, whatever offset the lump starts at.
            const std::int64_t toBoundary =
                static_cast<std::int64_t>(kBlockSize) - m_next % kPageSize;
            // With m_next at 5000 the remainder is 904, so at most 1048576 - 904 = 1047672 bytes
            // are read, ending at 1052672 = 257 * 4096.
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(m_left, toBoundary));
            const std::int64_t got = m_map->readAt(m_block.data(), want, m_next);
            if (got < 0) {
                m_error = fileio::IoError{m_map->path(), errno};
                // Bytes already copied out during this call are lost to the caller, since -1 takes
                // the place of their count.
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
        // The LF leaves m_pending together with its CR, and the flag carries it over when the
        // buffer is full: "a", LF, "b" read two bytes at a time gives "a" CR, then LF "b".
        if (lf && done < size) {
            buffer[done++] = '\r';
            m_pending.remove_prefix(1);
            m_lineFeedOwed = true;
        }
    }
    return static_cast<std::int64_t>(done);
}

}  // namespace vantor::bsp

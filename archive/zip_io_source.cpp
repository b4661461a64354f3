/*
 * Answers libzip's source commands from an open file and passes its writes to a SafeReplacement.
 * makeSource() registers callback() with this object as its state, and callback() hands each
 * command to run(). Reading and writing keep separate offsets, because libzip copies old members
 * out of the file while it writes the new archive. Failures are kept in m_error, which libzip
 * fetches with ZIP_SOURCE_ERROR. writeTo() has to be called before writing begins.
 */
#include "archive/zip_io_source.h"

#include <algorithm>
#include <cerrno>

namespace vantor::archive {

zip_source_t* ZipIoSource::makeSource(zip_error_t* error) {
    zip_error_init(&m_error);
    // libzip keeps this object's address, so it must stay where it is. A failure to create the
    // source goes to error, later ones to m_error.
    return zip_source_function_create(&ZipIoSource::callback, this, error);
}

zip_int64_t ZipIoSource::callback(void* state, void* data, zip_uint64_t length,
                                  zip_source_cmd_t command) {
    return static_cast<ZipIoSource*>(state)->run(data, length, command);
}

zip_int64_t ZipIoSource::fail(int zipError, int systemError) {
    zip_error_set(&m_error, zipError, systemError);
    return -1;
}

// Appends when m_writeAt is at the end of the output and overwrites otherwise: with 1000 bytes
// written, a write at 1000 appends, one at 0 replaces bytes. A write counts as whole or failed,
// never partial.
zip_int64_t ZipIoSource::write(const void* data, zip_uint64_t length) {
    const auto* bytes = static_cast<const char*>(data);
    const auto size = static_cast<std::size_t>(length);
    // libzip goes back to fill in a member's local header once its data is written.
    const bool ok = m_writeAt == m_out->position() ? m_out->write(bytes, size)
                                                   : m_out->overwrite(m_writeAt, bytes, size);
    if (!ok) {
        return fail(ZIP_ER_WRITE, m_out->error().code > 0 ? m_out->error().code : EIO);
    }
    m_writeAt += static_cast<std::int64_t>(length);
    return static_cast<zip_int64_t>(length);
}

zip_int64_t ZipIoSource::run(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            // Without the writing commands in this answer libzip treats the archive as read-only.
            // The -1 ends the argument list.
            if (m_writable) {
                return zip_source_make_command_bitmap(
                    ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                    ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                    ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE,
                    ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_SEEK_WRITE,
                    ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
            }
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                ZIP_SOURCE_SUPPORTS, -1);
        case ZIP_SOURCE_OPEN:
            m_readAt = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Clamps the read to the file's end: at offset 90 of 100, a request for 64 becomes 10.
            // At the end it becomes 0, which libzip takes as end of data.
            const std::int64_t left = m_file.size() - m_readAt;
            const auto wanted = static_cast<std::size_t>(
                std::min<std::uint64_t>(length, left > 0 ? static_cast<std::uint64_t>(left) : 0));
            const std::int64_t got = m_file.readAt(data, wanted, m_readAt);
            if (got < 0) {
                return fail(ZIP_ER_READ, errno);
            }
            m_readAt += got;
            return got;
        }
        case ZIP_SOURCE_CLOSE:
        // Nothing is released, since the file and this object belong to the caller.
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &m_error);
            if (!st) {
                return -1;
            }
            zip_stat_init(st);
            st->size = static_cast<zip_uint64_t>(m_file.size());
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m_error, data, length);
        case ZIP_SOURCE_SEEK: {
            // Resolves libzip's offset against the current place, start or end, and refuses a
            // result outside the file: 22 before the end of 100 bytes gives 78.
            const zip_int64_t at = zip_source_seek_compute_offset(
                static_cast<zip_uint64_t>(m_readAt), static_cast<zip_uint64_t>(m_file.size()), data,
                length, &m_error);
            if (at < 0) {
                return -1;
            }
            m_readAt = at;
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return m_readAt;
        case ZIP_SOURCE_BEGIN_WRITE:
            if (!m_out) {
                return fail(ZIP_ER_RDONLY, 0);
            }
            m_writeAt = 0;
            m_committed = false;
            return 0;
        case ZIP_SOURCE_WRITE:
            return write(data, length);
        case ZIP_SOURCE_SEEK_WRITE: {
            // The limit is what has been written so far, so a seek can go back but cannot leave a
            // gap: after 1000 bytes, 1000 is accepted and 1001 refused.
            const zip_int64_t at = zip_source_seek_compute_offset(
                static_cast<zip_uint64_t>(m_writeAt), static_cast<zip_uint64_t>(m_out->position()),
                data, length, &m_error);
            if (at < 0 || at > m_out->position()) {
                return at < 0 ? -1 : fail(ZIP_ER_SEEK, EINVAL);
            }
            m_writeAt = at;
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return m_writeAt;
        case ZIP_SOURCE_COMMIT_WRITE:
            // The caller renames the new archive into place after its own checks.
            m_committed = m_writeAt == m_out->position();
            // A commit with m_writeAt short of the end is refused, which makes zip_close() fail.
            return m_committed ? 0 : fail(ZIP_ER_WRITE, EIO);
        // Only the flag is reset; Pk3Archive::writeWith() abandons the output itself when
        // zip_close() fails.
        case ZIP_SOURCE_ROLLBACK_WRITE:
            m_committed = false;
            return 0;
        case ZIP_SOURCE_REMOVE:
            // An archive left with no members would be removed; nothing here asks for that.
            return fail(ZIP_ER_RDONLY, 0);
        default:
            return fail(ZIP_ER_OPNOTSUPP, 0);
    }
}

}  // namespace vantor::archive

#pragma once

#include <zip.h>

#include <cstdint>

#include "fileio/binary_file.h"
#include "fileio/safe_replacement.h"

namespace vantor::archive {

// What libzip reads an archive (or a new member's bytes) through: the descriptor this program
// opened, read by offset, so that the bytes read are those of the file that was locked and
// stamped. While a new archive is written, libzip's writes go to a SafeReplacement; libzip's
// own commit only marks the end, and the caller renames the new file into place once the whole
// archive is written and checked.
class ZipIoSource {
public:
    // A writable source also takes the commands of writing, which libzip asks for once, when
    // the source is made.
    ZipIoSource(const fileio::InputFile& file, bool writable)
        : m_file(file), m_writable(writable) {}
    ZipIoSource(const ZipIoSource&) = delete;
    ZipIoSource& operator=(const ZipIoSource&) = delete;

    // A libzip source over this object; it does not own the object, which must outlive it.
    zip_source_t* makeSource(zip_error_t* error);

    // Where libzip writes a new archive; null when the source is only read.
    void writeTo(fileio::SafeReplacement* out) { m_out = out; }
    bool committed() const { return m_committed; }

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length,
                                zip_source_cmd_t command);

private:
    zip_int64_t run(void* data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t fail(int zipError, int systemError);
    zip_int64_t write(const void* data, zip_uint64_t length);

    const fileio::InputFile& m_file;
    const bool m_writable;
    fileio::SafeReplacement* m_out = nullptr;
    std::int64_t m_readAt = 0;
    std::int64_t m_writeAt = 0;
    bool m_committed = false;
    zip_error_t m_error{};
};

}  // namespace vantor::archive

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/binary_file.h"
#include "fileio/byte_sink.h"
#include "fileio/io_error.h"
#include "fileio/unique_fd.h"

namespace vantor::fileio {

// Replaces a file as a whole or not at all. The new content goes to a temporary file that is
// created exclusively in the target's folder; commit() flushes it to disk and renames it over
// the target. Until then, and after any failure, the target is as it was. The replaced file keeps
// its permission bits, and a symbolic link is written through: its target is replaced.
class SafeReplacement final : public ByteSink {
public:
    SafeReplacement() = default;
    SafeReplacement(const SafeReplacement&) = delete;
    SafeReplacement& operator=(const SafeReplacement&) = delete;
    ~SafeReplacement() override;

    // Creates the temporary file; false with error() set when that cannot be done.
    bool begin(const std::string& targetPath);

    bool write(const char* data, std::size_t size) override;
    // Overwrites bytes already written, such as a directory that is only known at the end.
    bool writeAt(std::int64_t offset, const char* data, std::size_t size);
    // Appends size bytes of source from offset, by the kernel's copy where it can.
    bool copyFrom(const InputFile& source, std::int64_t offset, std::int64_t size);
    bool writeZeros(std::int64_t count);

    // Bytes written so far: the size the new file will have.
    std::int64_t position() const { return m_position; }

    bool commit();
    // Gives up: the temporary file goes, the target stays as it was.
    void abandon();

    bool failed() const { return m_error.isSet(); }
    const IoError& error() const { return m_error; }
    // The file that will be replaced: the target, or the file its symbolic link names.
    const std::string& resolvedTarget() const { return m_target; }

private:
    bool flushBuffer();
    std::string tempPattern() const;
    bool giveName();
    bool fail(const std::string& path, int code);

    std::string m_target;
    std::string m_tempPath;
    UniqueFd m_fd;
    std::vector<char> m_buffer;
    std::int64_t m_position = 0;
    unsigned m_mode = 0;
    IoError m_error;
};

}  // namespace vantor::fileio

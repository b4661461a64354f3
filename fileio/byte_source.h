#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fileio/binary_file.h"
#include "fileio/file_identity.h"
#include "fileio/io_error.h"

namespace vantor::fileio {

// Where a reader's bytes come from, front to back: a file, bytes in memory, or bytes made as
// they are read (a map's entity lump in the exported form).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to size bytes into buffer: 0 at the end, -1 when a read fails (error() says why).
    virtual std::int64_t read(char* buffer, std::size_t size) = 0;
    // True once every byte has been handed out, without another read to find out.
    virtual bool exhausted() const = 0;
    virtual const IoError& error() const = 0;
};

// A regular file read up to the size it had when it was opened: a file that another program
// keeps appending to is not read forever. A file that becomes shorter while it is read, or that
// is found rewritten at its size when the end is reached, fails the read (kShrankWhileRead,
// kChangedWhileRead): what was read would be of no one version.
class FileSource final : public ByteSource {
public:
    FileSource() = default;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    // False with error() set when the path is not a regular file that can be read.
    bool open(const std::string& path);
    // Reads a file the caller has opened and keeps open while this source is read, so that the
    // descriptor that told what the file is also gives its bytes.
    void open(const InputFile& file);

    std::int64_t read(char* buffer, std::size_t size) override;
    bool exhausted() const override { return m_offset == m_end; }
    const IoError& error() const override { return m_error; }

    // The file opened, for readers of parts of it; null before a successful open.
    const InputFile* file() const { return m_file ? &*m_file : nullptr; }
    // Of the file opened: the size it had then, and which file it is.
    std::int64_t size() const { return m_file ? m_file->size() : 0; }
    FileIdentity identity() const { return m_file ? m_file->identity() : FileIdentity{}; }

private:
    std::optional<InputFile> m_ownFile;
    const InputFile* m_file = nullptr;
    std::int64_t m_offset = 0;  // where the next read starts
    std::int64_t m_end = 0;     // the size at open
    bool m_endChecked = false;  // the file was found unchanged at the end
    IoError m_error;
};

// Bytes [begin, end) of a file opened elsewhere, which must outlive the reading: several readers
// can read parts of one file at once, each at its own offsets.
class FileRangeSource final : public ByteSource {
public:
    FileRangeSource(const InputFile& file, std::int64_t begin, std::int64_t end)
        : m_file(&file), m_offset(begin), m_end(end) {}

    std::int64_t read(char* buffer, std::size_t size) override;
    bool exhausted() const override { return m_offset >= m_end; }
    const IoError& error() const override { return m_error; }

private:
    const InputFile* m_file;
    std::int64_t m_offset;
    std::int64_t m_end;
    bool m_endChecked = false;
    IoError m_error;
};

// Bytes the caller keeps alive while they are read.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : m_rest(bytes) {}

    std::int64_t read(char* buffer, std::size_t size) override;
    bool exhausted() const override { return m_rest.empty(); }
    const IoError& error() const override { return m_error; }

private:
    std::string_view m_rest;
    IoError m_error;
};

}  // namespace vantor::fileio

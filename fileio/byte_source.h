#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fileio/io_error.h"
#include "fileio/unique_fd.h"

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
// keeps appending to is not read forever.
class FileSource final : public ByteSource {
public:
    FileSource() = default;
    // False with error() set when the path is not a regular file that can be read.
    bool open(const std::string& path);

    std::int64_t read(char* buffer, std::size_t size) override;
    bool exhausted() const override { return m_remaining == 0; }
    const IoError& error() const override { return m_error; }

    int fd() const { return m_fd.get(); }

private:
    UniqueFd m_fd;
    std::string m_path;
    std::int64_t m_remaining = 0;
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

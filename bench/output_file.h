#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "fileio/io_error.h"
#include "fileio/unique_fd.h"

namespace vantor::bench {

// A benchmark input, created or truncated and written front to back.
class OutputFile {
public:
    static std::optional<OutputFile> create(const std::string& path,
                                            fileio::IoError* error = nullptr);

    bool write(const char* data, std::size_t size);
    bool close();
    const fileio::IoError& error() const { return m_error; }

private:
    OutputFile() = default;
    fileio::UniqueFd m_fd;
    std::string m_path;
    fileio::IoError m_error;
};

}  // namespace vantor::bench

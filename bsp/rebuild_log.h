#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "fileio/binary_file.h"
#include "fileio/text_writer.h"

namespace vantor::bsp {

// The rebuild's working log "debug.txt", written in text mode as the run goes. When the log
// cannot be created the rebuild goes on without it; the text is kept for the caller either way.
class RebuildLog {
public:
    explicit RebuildLog(std::string path);
    ~RebuildLog();
    RebuildLog(const RebuildLog&) = delete;
    RebuildLog& operator=(const RebuildLog&) = delete;

    template <typename... Args>
    void print(const char* format, Args... args) {
        char line[256];
        const int length = std::snprintf(line, sizeof line, format, args...);
        if (length > 0) {
            add(std::string(line, static_cast<std::size_t>(length) < sizeof line
                                      ? static_cast<std::size_t>(length)
                                      : sizeof line - 1));
        }
    }
    void add(const std::string& text);

    // Closes the log and deletes its file: a working file does not outlive the run.
    void discard();
    const std::string& text() const { return m_text; }

private:
    std::string m_path;
    std::optional<fileio::OutputFile> m_file;
    std::unique_ptr<fileio::TextWriter> m_writer;
    std::string m_text;
};

}  // namespace vantor::bsp

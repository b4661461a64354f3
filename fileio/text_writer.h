#pragma once

#include <string>
#include <string_view>

#include "fileio/byte_sink.h"

namespace vantor::fileio {

// Writes text the way the program's text mode does on every system: each LF goes out as CR LF,
// every other byte as it is.
class TextWriter {
public:
    explicit TextWriter(ByteSink& sink) : m_sink(sink) {}
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    ~TextWriter() { flush(); }

    bool write(std::string_view text);
    // Hands buffered bytes to the sink; false once any write has failed.
    bool flush();

private:
    ByteSink& m_sink;
    std::string m_buffer;
    bool m_ok = true;
};

}  // namespace vantor::fileio

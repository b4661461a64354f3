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

// Appends a piece of TextLineReader as the text mode writes it. A piece holds at most one LF, at
// its end, so this is TextWriter's rule without its search; for loops that buffer text
// themselves.
inline void appendPieceAsWritten(std::string& out, std::string_view piece) {
    if (!piece.empty() && piece.back() == '\n') {
        out.append(piece.data(), piece.size() - 1).append("\r\n", 2);
    } else {
        out.append(piece);
    }
}

}  // namespace vantor::fileio

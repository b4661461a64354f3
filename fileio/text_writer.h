#pragma once

#include <string>
#include <string_view>

namespace vantor::fileio {

// Appends a piece of TextLineReader as the program's text mode writes it: its LF as CR LF, every
// other byte as it is. A piece holds at most one LF, at its end.
inline void appendPieceAsWritten(std::string& out, std::string_view piece) {
    if (!piece.empty() && piece.back() == '\n') {
        out.append(piece.data(), piece.size() - 1).append("\r\n", 2);
    } else {
        out.append(piece);
    }
}

}  // namespace vantor::fileio

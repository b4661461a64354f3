#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Plain, slow versions of the entity text tools, written straight from their rules, one byte
// and one line at a time. The fuzz targets compare the real tools against them.
namespace vantor::fuzz::reference {

// The pieces one text-mode read per line gives, each cut at its first NUL.
struct Piece {
    std::string text;
    bool hadZero = false;  // a NUL stood in the piece
};
std::vector<Piece> readPieces(const std::string& raw);
std::vector<std::string> pieces(const std::string& raw);
std::string trim(const std::string& piece);

struct Verify {
    std::int64_t entities = 0;
    std::int64_t lines = 0;
    bool hasError = false;
    std::string line;
    std::string message;
};
Verify verify(const std::string& raw);

struct Census {
    std::vector<std::pair<std::string, int>> rows;
    std::int32_t openingLines = 0;
};
Census census(const std::string& raw);

struct Purge {
    bool refused = false;  // not entity text: a NUL before the last piece
    std::string written;   // the file afterwards: the kept blocks, LF as CR LF; raw if none purged
    std::int64_t kept = 0;
    std::int64_t purged = 0;
};
Purge purge(const std::string& raw, const std::string& classname);

// The tree as "vantor-bsp tree" prints it: one item a line, two spaces of indent per level.
std::string tree(const std::string& raw);

}  // namespace vantor::fuzz::reference

#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Plain, slow versions of the entity text tools, written straight from their rules, one byte
// and one line at a time. The fuzz targets compare the real tools against them.
namespace vantor::fuzz::reference {

// The pieces one text-mode read per line gives, each cut at its first NUL.
std::vector<std::string> pieces(const std::string& raw);
std::string trim(const std::string& piece);

struct Verify {
    std::int32_t entities = 0;
    std::int32_t lines = 0;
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
    std::string written;  // the kept blocks as written, LF as CR LF
    std::int32_t kept = 0;
    std::int32_t purged = 0;
};
Purge purge(const std::string& raw, const std::string& classname);

// The tree as "vantor-bsp tree" prints it: one item a line, two spaces of indent per level.
std::string tree(const std::string& raw);

}  // namespace vantor::fuzz::reference

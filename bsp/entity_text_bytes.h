#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fileio/binary_file.h"

namespace vantor::bsp {

// Where a new entity text comes from: a file opened for the call, read up to the size it had
// then, or pieces held in memory, one after the other. Either is read at offsets, so that its
// blocks can be read at once.
class EntityTextBytes {
public:
    EntityTextBytes() = default;
    explicit EntityTextBytes(const fileio::InputFile& file) : m_file(&file) {}
    explicit EntityTextBytes(std::vector<std::string_view> pieces);

    // The file, or null for pieces in memory.
    const fileio::InputFile* file() const { return m_file; }
    std::int64_t size() const { return m_file ? m_file->size() : m_starts.back(); }
    // Up to size bytes at offset into out; fewer at the end, -1 with errno set when a read fails.
    std::int64_t readAt(char* out, std::size_t size, std::int64_t offset) const;

private:
    const fileio::InputFile* m_file = nullptr;
    std::vector<std::string_view> m_pieces;
    std::vector<std::int64_t> m_starts{0};  // where each piece begins, then the end
};

}  // namespace vantor::bsp

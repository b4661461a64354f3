/*
 * Reads one text at given offsets, from a file or from memory pieces as if they were joined. The
 * pieces are views, so whoever owns their characters must keep them alive as long as this object.
 */
#include "bsp/entity_text_bytes.h"

#include <algorithm>
#include <cstring>

namespace vantor::bsp {

EntityTextBytes::EntityTextBytes(std::vector<std::string_view> pieces)
    : m_pieces(std::move(pieces)) {
    m_starts.reserve(m_pieces.size() + 1);
    for (const std::string_view piece : m_pieces) {
        m_starts.push_back(m_starts.back() + static_cast<std::int64_t>(piece.size()));
    }
}

std::int64_t EntityTextBytes::readAt(char* out, std::size_t size, std::int64_t offset) const {
    if (m_file) {
        return m_file->readAt(out, size, offset);
    }
    // The last piece that begins at or before offset.
    auto piece = static_cast<std::size_t>(
        std::upper_bound(m_starts.begin(), m_starts.end() - 1, offset) - m_starts.begin());
    std::size_t copied = 0;
    // With sizes 3, 0 and 5 the starts are 0, 3, 3, 8: offset 1 and size 4 take two bytes of the
    // first piece, none of the second and two of the third.
    for (piece = piece == 0 ? 0 : piece - 1; piece < m_pieces.size() && copied < size; ++piece) {
        const std::int64_t from = std::max<std::int64_t>(offset - m_starts[piece], 0);
        const std::size_t take =
            std::min(size - copied, m_pieces[piece].size() - static_cast<std::size_t>(from));
        std::memcpy(out + copied, m_pieces[piece].data() + from, take);
        copied += take;
    }
    return static_cast<std::int64_t>(copied);
}

}  // namespace vantor::bsp

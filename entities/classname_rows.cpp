#include "entities/classname_rows.h"

#include <algorithm>
#include <limits>

namespace vantor::entities {

void PlainClassnameRows::ResetContent() {
    m_entries.clear();
    // Without this, adding to the same row again after a reset would open no entry, and the cell
    // would be dropped as out of range.
    m_lastRow = -1;
}

int PlainClassnameRows::GetCount() const {
    return static_cast<int>(m_entries.size());
}

bool PlainClassnameRows::store(std::string_view text, Span& span) {
    // Checked before the casts below, so offsets and lengths fit in 32 bits. A refusal leaves
    // block and span unchanged.
    if (m_text.size() + text.size() > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    // A text the block already ends with is not stored again: a row's entry and its first cell.
    if (!m_text.empty() && text.size() <= m_text.size() &&
        std::string_view(m_text).substr(m_text.size() - text.size()) == text) {
        // Any matching tail will do: if the block ends in "12", storing "2" points at its last
        // character.
        span = {static_cast<std::uint32_t>(m_text.size() - text.size()),
                static_cast<std::uint32_t>(text.size())};
        return true;
    }
    span = {static_cast<std::uint32_t>(m_text.size()), static_cast<std::uint32_t>(text.size())};
    m_text.append(text);
    return true;
}

const PlainClassnameRows::Span* PlainClassnameRows::cell(int column, int row) const {
    if (row < 0 || column < 0 || column >= kColumns) {
        return nullptr;
    }
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(column);
    // Columns 0 and 1 are in m_cells; columns 2 to 4 are at index 0 to 2 of m_otherCells. Rows are
    // checked against the cells, not the entries, so cells from before a reset can still be read.
    if (c < 2) {
        return r < m_cells.size() ? &m_cells[r][c] : nullptr;
    }
    return r < m_otherCells.size() ? &m_otherCells[r][c - 2] : nullptr;
}

std::string_view PlainClassnameRows::cellText(int column, int row) const {
    const Span* found = cell(column, row);
    return found ? textOf(*found) : std::string_view();
}

bool PlainClassnameRows::storeCell(int column, int row, std::string_view text) {
    if (row < 0 || row >= GetCount() || column < 0 || column >= kColumns) {
        // A position outside the grid is ignored and counts as success; false means only that the
        // block is full.
        return true;
    }
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(column);
    if (c < 2) {
        if (r >= m_cells.size()) {
            m_cells.resize(r + 1);
        }
        return store(text, m_cells[r][c]);
    }
    if (r >= m_otherCells.size()) {
        m_otherCells.resize(r + 1);
    }
    return store(text, m_otherCells[r][c - 2]);
}

int PlainClassnameRows::GetItemText(int column, int row, std::string& text) const {
    text = cellText(column, row);
    return static_cast<int>(text.size());
}

int PlainClassnameRows::AddItem(std::string text, int column, int row, int, int) {
    int result = row;
    // Only the row of the last AddItem is compared: adding to rows 0, 1 and 0 again opens three
    // entries. The census adds both columns of a row in succession and so gets one.
    if (row != m_lastRow) {
        Span entry;
        if (!store(text, entry)) {
            return -1;
        }
        // Must precede storeCell, which accepts only rows below the entry count.
        m_entries.push_back(entry);
        result = GetCount() - 1;
    }
    m_lastRow = row;
    if (!storeCell(column, row, text)) {
        return -1;
    }
    return result;
}

int PlainClassnameRows::SetItemText(std::string text, int column, int row, int, int) {
    // Unlike AddItem, this reports a position outside the grid as -1 and never opens an entry.
    if (row < 0 || row >= GetCount() || column < 0 || column >= kColumns) {
        return -1;
    }
    return storeCell(column, row, text) ? row : -1;
}

void PlainClassnameRows::expectRows(std::size_t rows, std::size_t bytes) {
    const std::size_t total = m_entries.size() + rows;
    m_entries.reserve(total);
    m_cells.reserve(std::max(m_cells.size(), total));
    m_text.reserve(m_text.size() + bytes);
}

std::vector<PlainClassnameRows::Row> PlainClassnameRows::rows() const {
    std::vector<Row> result;
    result.reserve(m_entries.size());
    forEachRow([&](std::string_view classname, std::string_view count) {
        result.push_back({std::string(classname), std::string(count)});
    });
    return result;
}

// SetItemText changes cells alone, so an entry keeps the text that opened it even when column 0 is
// overwritten.
std::vector<std::string> PlainClassnameRows::entries() const {
    std::vector<std::string> result;
    result.reserve(m_entries.size());
    for (const Span span : m_entries) {
        result.emplace_back(textOf(span));
    }
    return result;
}

}  // namespace vantor::entities

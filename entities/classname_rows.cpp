#include "entities/classname_rows.h"

namespace vantor::entities {

void PlainClassnameRows::ResetContent() {
    m_entries.clear();
    m_lastRow = -1;
}

int PlainClassnameRows::GetCount() const {
    return static_cast<int>(m_entries.size());
}

const std::string* PlainClassnameRows::cell(int column, int row) const {
    if (row < 0 || row >= static_cast<int>(m_cells.size()) || column < 0 || column >= kColumns) {
        return nullptr;
    }
    return &m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void PlainClassnameRows::storeCell(int column, int row, std::string text) {
    if (row < 0 || row >= GetCount() || column < 0 || column >= kColumns) {
        return;
    }
    if (row >= static_cast<int>(m_cells.size())) {
        m_cells.resize(static_cast<std::size_t>(row) + 1);
    }
    m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = std::move(text);
}

int PlainClassnameRows::GetItemText(int column, int row, std::string& text) const {
    const std::string* found = cell(column, row);
    text = found ? *found : std::string();
    return static_cast<int>(text.size());
}

int PlainClassnameRows::AddItem(std::string text, int column, int row, int, int) {
    int result = row;
    if (row != m_lastRow) {
        m_entries.push_back(text);
        result = GetCount() - 1;
    }
    m_lastRow = row;
    storeCell(column, row, std::move(text));
    return result;
}

int PlainClassnameRows::SetItemText(std::string text, int column, int row, int, int) {
    if (row < 0 || row >= GetCount() || column < 0 || column >= kColumns) {
        return -1;
    }
    storeCell(column, row, std::move(text));
    return row;
}

std::vector<PlainClassnameRows::Row> PlainClassnameRows::rows() const {
    std::vector<Row> result;
    result.reserve(m_entries.size());
    for (int row = 0; row < GetCount(); ++row) {
        const std::string* classname = cell(0, row);
        const std::string* count = cell(1, row);
        result.push_back({classname ? *classname : std::string(), count ? *count : std::string()});
    }
    return result;
}

}  // namespace vantor::entities

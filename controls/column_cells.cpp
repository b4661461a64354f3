/*
 * Keeps the grid's columns equally long, so that one row number is good for all of them.
 */
#include "controls/column_cells.h"

#include <cstddef>

namespace vantor::controls {

namespace {
// Text returns a reference, so its answer for a cell outside the grid must outlive the call.
const std::string kEmpty;
}

ColumnCells::ColumnCells() {
    for (std::vector<std::string>& column : m_columns) {
        column.resize(kInitialRows);
    }
}

const std::string& ColumnCells::Text(int column, int row) const {
    if (column < 0 || column >= kColumns || row < 0 || row >= Rows()) {
        return kEmpty;
    }
    return m_columns[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

bool ColumnCells::Store(int column, int row, std::string text) {
    if (column < 0 || column >= kColumns || row < 0) {
        return false;
    }
    if (row >= Rows()) {
        // Rows() looks at the first column alone, so all grow together: storing at row 200 gives
        // each 201 rows.
        for (std::vector<std::string>& cells : m_columns) {
            cells.resize(static_cast<std::size_t>(row) + 1);
        }
    }
    m_columns[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] = std::move(text);
    return true;
}

}  // namespace vantor::controls

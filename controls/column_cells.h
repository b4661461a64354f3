#pragma once

#include <array>
#include <string>
#include <vector>

namespace vantor::controls {

// The combo box's cell grid, kept column by column. It starts with 200 rows of empty cells and
// grows by whole rows when a cell beyond them is stored; the combo box decides which rows may be
// stored, so that the grid never runs ahead of its list.
class ColumnCells {
public:
    static constexpr int kColumns = 5;
    static constexpr int kInitialRows = 200;

    ColumnCells();

    int Rows() const { return static_cast<int>(m_columns[0].size()); }

    // The empty text for a column or row outside the grid.
    const std::string& Text(int column, int row) const;

    // Stores text, growing the grid up to row; a column outside 0..4 or a negative row stores
    // nothing and answers false.
    bool Store(int column, int row, std::string text);

private:
    std::array<std::vector<std::string>, kColumns> m_columns;
};

}  // namespace vantor::controls

#pragma once

#include <array>
#include <string>
#include <vector>

namespace vantor::entities {

// The rows the census fills: the classname combo box's operations. The window passes its combo
// box; the tool and the tests pass PlainClassnameRows.
class ClassnameRows {
public:
    virtual ~ClassnameRows() = default;
    virtual void ResetContent() = 0;
    virtual int GetCount() const = 0;  // list entries
    virtual int GetItemText(int column, int row, std::string& text) const = 0;
    virtual int AddItem(std::string text, int column, int row, int format, int extra) = 0;
    virtual int SetItemText(std::string text, int column, int row, int format, int extra) = 0;
};

// A grid without a row limit, with AddItem's and SetItemText's rules. Cells are kept for rows
// that have a list entry; like the combo box's, they survive ResetContent until overwritten.
class PlainClassnameRows final : public ClassnameRows {
public:
    void ResetContent() override;
    int GetCount() const override;
    int GetItemText(int column, int row, std::string& text) const override;
    // Returns the index of the entry it appends, or row when the row already has one.
    int AddItem(std::string text, int column, int row, int format, int extra) override;
    int SetItemText(std::string text, int column, int row, int format, int extra) override;

    // Column 0 and column 1 of every list entry, in row order.
    struct Row {
        std::string classname;
        std::string count;

        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows() const;

    // The string of each list entry: the text of the cell that started its row.
    const std::vector<std::string>& entries() const { return m_entries; }

private:
    static constexpr int kColumns = 5;
    void storeCell(int column, int row, std::string text);
    const std::string* cell(int column, int row) const;

    std::vector<std::string> m_entries;
    std::vector<std::array<std::string, kColumns>> m_cells;  // [row][column]
    int m_lastRow = -1;
};

}  // namespace vantor::entities

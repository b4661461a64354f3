#pragma once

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

// A grid without a row limit, with AddItem's and SetItemText's rules.
class PlainClassnameRows final : public ClassnameRows {
public:
    void ResetContent() override;
    int GetCount() const override;
    int GetItemText(int column, int row, std::string& text) const override;
    int AddItem(std::string text, int column, int row, int format, int extra) override;
    int SetItemText(std::string text, int column, int row, int format, int extra) override;

    // Column 0 and column 1 of every list entry, in row order.
    struct Row {
        std::string classname;
        std::string count;
    };
    std::vector<Row> rows() const;

private:
    static constexpr int kColumns = 5;
    std::vector<std::string> m_entries;            // each list entry's own string
    std::vector<std::vector<std::string>> m_cells;  // [row][column]
    int m_lastRow = -1;
};

}  // namespace vantor::entities

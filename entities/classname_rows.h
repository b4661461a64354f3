#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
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
    // Says that rows more rows of about bytes bytes of text in all are about to be added, so that
    // rows kept in memory can make room for them once instead of growing as they come.
    virtual void expectRows(std::size_t rows, std::size_t bytes) {
        static_cast<void>(rows);
        static_cast<void>(bytes);
    }
};

// A grid without a row limit, with AddItem's and SetItemText's rules. Cells are kept for rows
// that have a list entry; like the combo box's, they survive ResetContent until overwritten.
// The texts share one block, so that a census of a million classnames costs little more than
// their bytes; AddItem and SetItemText fail (-1) once the block holds 4 GB.
class PlainClassnameRows final : public ClassnameRows {
public:
    void ResetContent() override;
    int GetCount() const override;
    int GetItemText(int column, int row, std::string& text) const override;
    // Returns the index of the entry it appends, or row when the row already has one.
    int AddItem(std::string text, int column, int row, int format, int extra) override;
    int SetItemText(std::string text, int column, int row, int format, int extra) override;
    void expectRows(std::size_t rows, std::size_t bytes) override;

    // Column 0 and column 1 of every list entry, in row order.
    struct Row {
        std::string classname;
        std::string count;

        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows() const;
    // The same as views, valid until the next change.
    template <typename F>
    void forEachRow(F&& f) const {
        for (int row = 0; row < GetCount(); ++row) {
            f(cellText(0, row), cellText(1, row));
        }
    }

    // The string of each list entry: the text of the cell that started its row.
    std::vector<std::string> entries() const;

private:
    static constexpr int kColumns = 5;
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    bool store(std::string_view text, Span& span);
    bool storeCell(int column, int row, std::string_view text);
    std::string_view textOf(Span span) const {
        return std::string_view(m_text).substr(span.offset, span.length);
    }
    std::string_view cellText(int column, int row) const;
    const Span* cell(int column, int row) const;

    std::string m_text;  // every text stored, one after the other
    std::vector<Span> m_entries;
    // [row][column]: the census's two columns for every row, the others only once one is set.
    std::vector<std::array<Span, 2>> m_cells;
    std::vector<std::array<Span, kColumns - 2>> m_otherCells;
    int m_lastRow = -1;
};

}  // namespace vantor::entities

#pragma once

#include <QComboBox>
#include <array>
#include <string>

#include "controls/column_cells.h"
#include "controls/combo_title_tip.h"
#include "controls/owner_draw.h"
#include "entities/classname_rows.h"
#include "platform/device_context.h"
#include "platform/geometry.h"

namespace vantor::controls {

// A drop-down combo box with an edit field whose list entries it paints itself, each as a row of
// up to five text columns taken from its own cell grid: list entry r shows row r. In framed mode
// every column sits in an etched frame and a highlighted row's last column, when it does not fit,
// shows in full in the title tip.
//
// The grid starts with 200 rows and grows with the list, so that every entry has its row; the
// widths of the columns follow the widest text of each column among the list's rows, and the
// dropped list is as wide as its columns. The title tip goes when the list closes.
class CColumnComboBox : public QComboBox, public entities::ClassnameRows {
    Q_OBJECT

public:
    static constexpr int kFramedMode = 0xF000;
    static constexpr int kFramedItemHeight = 30;
    static constexpr int kFramePadding = 12;  // a stored column width is this much over its text

    explicit CColumnComboBox(QWidget* parent = nullptr);
    ~CColumnComboBox() override;

    // Puts the control into parent at rect (parent's client coordinates).
    virtual bool Create(const platform::CRect& rect, QWidget* parent);

    // Column counts above 5, the columns of the grid, paint 5 columns.
    void InitColumns(int columns, unsigned textFormat, bool checkBoxes, int mode);

    int AddItem(std::string text, int column, int row, int format, int extra) override;
    int SetItemText(std::string text, int column, int row, int format, int extra) override;
    int GetItemText(int column, int row, std::string& text) const override;
    void ResetContent() override;
    int GetCount() const override;

    // Nonzero while the drop-down list is shown.
    int GetDroppedState() const;
    // The width of the dropped list's rows in pixels: what every column needs, so that no
    // last-column text is left to the title tip, and at least the control's own width. The
    // list is made that wide (within the screen) each time it drops down.
    int GetDroppedWidth() const;
    void showPopup() override;
    // The most pixels the first column may take in the dropped list, so that the list fits the
    // screen; 0 for as many as it needs. A name cut short ends in "..." and its row's title tip
    // shows the whole row.
    int FirstColumnRoom() const { return m_nFirstColumnRoom; }

    virtual void DrawItem(const DRAWITEMSTRUCT& request);
    virtual void MeasureItem(MEASUREITEMSTRUCT& request);
    virtual int CompareItem(int first, int second) const;

    CComboTitleTip& TitleTip() { return m_titleTip; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum DrawState {
        kPlainNormal = 0x1000,
        kPlainHighlighted = 0x1001,
        kMarkedRow = 0x1002,
        kFramedNormal = 0xF001,
        kFramedHighlighted = 0xF002,
    };

    void PreSubclassWindow();
    bool Framed() const { return m_nMode == kFramedMode; }
    void PaintItem(const DRAWITEMSTRUCT& request, int drawState);
    platform::CRect PaintRow(platform::CDC& dc, platform::CRect rect, int row);
    int PaintCell(platform::CDC& dc, platform::CRect rect, int column, int row);
    // The first column's room when the list is overflow pixels too wide for the screen.
    int firstColumnRoom(int overflow);
    // True when the first column of row is cut short by FirstColumnRoom.
    bool FirstCellCut(platform::CDC& dc, int row) const;
    void UpdateColumnWidth(platform::CDC& dc, int column, int row);
    void CheckBox(platform::CDC& dc, const platform::CRect& rect, bool ticked);
    // A row may hold cells once it is inside the first 200 or has (or is about to get) a list
    // entry, which keeps the grid from growing past the list.
    bool RowStorable(int row) const;
    void Store(int column, int row, std::string text);

    CComboTitleTip m_titleTip;
    unsigned m_nTextFormat = 0;
    bool m_bCheckBoxes = false;
    std::array<int, ColumnCells::kColumns> m_nColumnWidth{};
    int m_nMode = 0;
    int m_nMarkedRow = -1;
    int m_nColumns = 1;
    ColumnCells m_strCells;
    int m_nLastRow = -1;
    int m_nFirstColumnRoom = 0;

    // A column's width is measured again when one of its cells, the list or the font changed.
    std::array<bool, ColumnCells::kColumns> m_bWidthStale{true, true, true, true, true};
};

}  // namespace vantor::controls

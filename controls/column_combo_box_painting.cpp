/*
 * Paints one list entry as a row of text columns, framed or plain. DrawItem turns the request into
 * a draw state, and PaintItem sets the colours, fills the background and calls PaintRow for that
 * state. PaintRow goes from left to right, because the width PaintCell returns for one column
 * decides where the next begins. Those widths are shared by all rows and measured again during
 * painting when a column is marked stale. The highlighted states also hand text to the title tip.
 */
#include <algorithm>

#include "controls/column_combo_box.h"
#include "platform/draw_constants.h"
#include "platform/system_colors.h"

namespace vantor::controls {

using platform::CDC;
using platform::CRect;
using platform::GetSysColor;

namespace {

constexpr int kLastColumnTextWidth = 300;

void fill(CDC& dc, const CRect& rect, int colourIndex) {
    dc.FillRect(rect, GetSysColor(colourIndex));
}

}  // namespace

void CColumnComboBox::DrawItem(const DRAWITEMSTRUCT& request) {
    if (request.hDC == nullptr) {
        return;
    }
    // Set before PaintItem, because the highlighted states call Show on the tip and the flag has
    // to match the list's state at this paint.
    m_titleTip.m_bActive = GetDroppedState() != 0;
    // A focus change paints the item highlighted whichever way the focus goes.
    const bool highlighted = (request.itemState & platform::ODS_SELECTED) != 0 ||
                             (request.itemAction & platform::ODA_FOCUS) != 0;
    if (Framed()) {
        PaintItem(request, highlighted ? kFramedHighlighted : kFramedNormal);
    } else {
        PaintItem(request, highlighted ? kPlainHighlighted : kPlainNormal);
    }
    // A second pass over the item just painted: it fills with the window colour again, so a marked
    // row loses its highlight inside the item and shows a ticked box.
    if (m_bCheckBoxes && request.itemID == m_nMarkedRow) {
        PaintItem(request, kMarkedRow);
    }
}

void CColumnComboBox::CheckBox(CDC& dc, const CRect& rect, bool ticked) {
    dc.DrawFrameControl(rect, platform::DFC_BUTTON,
                        platform::DFCS_BUTTONCHECK | (ticked ? platform::DFCS_CHECKED : 0U));
}

void CColumnComboBox::PaintItem(const DRAWITEMSTRUCT& request, int drawState) {
    CDC& dc = *request.hDC;
    const int row = request.itemID;
    const int L = request.rcItem.left;
    const int T = request.rcItem.top;
    const int R = request.rcItem.right;
    const int B = request.rcItem.bottom;
    const CRect item(L, T, R, B);

    if (drawState != kFramedNormal && drawState != kFramedHighlighted &&
        drawState != kPlainNormal && drawState != kPlainHighlighted && drawState != kMarkedRow) {
        return;
    }
    const bool highlighted = drawState == kFramedHighlighted || drawState == kPlainHighlighted;
    // PaintRow takes no colours, so the text and background colours must be on the device context
    // before it runs.
    dc.SetTextColor(
        GetSysColor(highlighted ? platform::COLOR_HIGHLIGHTTEXT : platform::COLOR_WINDOWTEXT));
    dc.SetBkColor(GetSysColor(highlighted ? platform::COLOR_HIGHLIGHT : platform::COLOR_WINDOW));

    switch (drawState) {
        case kFramedNormal:
            fill(dc, item, platform::COLOR_WINDOW);
            PaintRow(dc, item, row);
            if (m_bCheckBoxes) {
                CheckBox(dc, CRect(R - 17, T, R + 1, B), false);
            }
            break;
        case kFramedHighlighted: {
            // The pixel column at the left and the two at the right keep what they showed.
            fill(dc, CRect(L + 1, T, R - 2, B), platform::COLOR_HIGHLIGHT);
            // The frame that comes back is the last column's, which is where the tip goes when the
            // first column is not cut.
            const CRect frame = PaintRow(dc, item, row);
            if (m_bCheckBoxes) {
                CheckBox(dc, CRect(R - 16, T, R + 1, B), true);
            }
            if (FirstCellCut(dc, row)) {
                // The name is cut short: the tip shows the whole row over it.
                std::string whole = m_strCells.Text(0, row);
                // Columns are joined with two spaces, so cells "door", "12" and "3" become "door
                // 12  3".
                for (int column = 1; column < m_nColumns; ++column) {
                    whole += "  " + m_strCells.Text(column, row);
                }
                m_titleTip.Show(CRect(L + 1, T, L + 1 + m_nFirstColumnRoom, B), whole, 0);
            } else {
                m_titleTip.Show(CRect(frame.left + 5, frame.top, frame.right + 5, frame.bottom),
                                m_strCells.Text(m_nColumns - 1, row), 0);
            }
            break;
        }
        case kPlainNormal:
            fill(dc, item, platform::COLOR_WINDOW);
            if (m_bCheckBoxes) {
                CheckBox(dc, CRect(R - 17, T, R + 1, B), false);
                dc.DrawFocusRect(item);
            }
            // PaintRow begins text 3 pixels right of the rectangle it is given, 1 for the strip
            // and 2 for the inset, so starting at L - 3 puts the first column's text exactly at L.
            PaintRow(dc, CRect(L - 3, T, R, B), row);
            break;
        case kPlainHighlighted:
            fill(dc, item, platform::COLOR_HIGHLIGHT);
            if (m_bCheckBoxes) {
                CheckBox(dc, CRect(R - 17, T, R + 1, B), true);
            }
            PaintRow(dc, CRect(L - 3, T, R, B), row);
            dc.DrawFocusRect(CRect(L - 6, T, R + 20, B));
            m_titleTip.Show(CRect(L - 6, T, R + 20, B), m_strCells.Text(0, row), 10);
            break;
        case kMarkedRow:
            fill(dc, item, platform::COLOR_WINDOW);
            PaintRow(dc, item, row);
            CheckBox(dc, CRect(R - 17, T, R + 1, B), true);
            break;
        default:
            break;
    }
}

CRect CColumnComboBox::PaintRow(CDC& dc, CRect rect, int row) {
    // The row begins with a strip one pixel wide, so the first column's frame starts at rect.left
    // + 1.
    CRect frame(rect.left, rect.top, rect.left + 1, rect.bottom);
    for (int column = 0; column < m_nColumns; ++column) {
        if (column < m_nColumns - 1) {
            // A zero-width text rectangle: the text starts 2 pixels into its frame and runs on.
            const int x = frame.right + 2;
            // The text is drawn before its frame, as the width is known only afterwards. With a
            // widest text of 50 pixels the width is 62: the first frame runs from rect.left + 1 to
            // rect.left + 63, and a middle column's text after it starts at rect.left + 65.
            const int width = PaintCell(dc, CRect(x, rect.top, x, rect.bottom), column, row);
            frame = CRect(frame.right, rect.top, frame.right + width, rect.bottom);
        } else {
            // The returned width is not needed here, because the last frame takes whatever is left
            // of the row up to rect.right - 1.
            PaintCell(
                dc,
                CRect(frame.right + 4, rect.top, frame.right + kLastColumnTextWidth, rect.bottom),
                column, row);
            frame = CRect(frame.right, rect.top, rect.right - 1, rect.bottom);
        }
        if (Framed()) {
            dc.DrawEdge(frame, platform::EDGE_ETCHED, platform::BF_RECT);
        }
    }
    return frame;
}

// Draws one cell and returns the width of its frame. For all but the last column that width counts
// from the frame's left edge, 2 pixels before rect.left.
int CColumnComboBox::PaintCell(CDC& dc, CRect rect, int column, int row) {
    if (Framed()) {
        rect.top += 1;
    }
    const std::string& text = m_strCells.Text(column, row);
    // An empty cell takes no width in its row, so the next column starts where this one would
    // have.
    if (text.empty()) {
        return 0;
    }
    if (Framed() && column == 0 && FirstCellCut(dc, row)) {
        // Within the room the screen leaves, ending in "...".
        const CRect room(rect.left, rect.top, rect.left + m_nFirstColumnRoom - kFramePadding,
                         rect.bottom);
        // DT_NOCLIP is taken out of the caller's format, since the shortened name must stay inside
        // its room and not run into the next column.
        dc.DrawText(text, room,
                    (m_nTextFormat | platform::kOneLineTextFormat | platform::DT_END_ELLIPSIS) &
                        ~platform::DT_NOCLIP);
        UpdateColumnWidth(dc, column, row);
        return m_nFirstColumnRoom;
    }
    if (Framed()) {
        dc.DrawText(text, rect, m_nTextFormat | platform::kOneLineTextFormat);
    } else {
        dc.TabbedTextOut(rect.left, rect.top, text, rect.left);
    }
    UpdateColumnWidth(dc, column, row);
    const int width = m_nColumnWidth[static_cast<std::size_t>(column)];
    // The shared width may come from a longer name in another row. With a shared width of 180 and
    // a room of 100, rows with short names also return 100 and line up with the cut ones.
    return column == 0 && m_nFirstColumnRoom > 0 ? std::min(width, m_nFirstColumnRoom) : width;
}

// Uses the same padding as the column widths: with a room of 100, a text 88 pixels wide still fits
// and one of 89 is cut. A room of 0 means no limit, so nothing is cut.
bool CColumnComboBox::FirstCellCut(CDC& dc, int row) const {
    if (m_nFirstColumnRoom <= 0) {
        return false;
    }
    const std::string& text = m_strCells.Text(0, row);
    return !text.empty() && dc.GetTextExtentPoint32(text).cx + kFramePadding > m_nFirstColumnRoom;
}

void CColumnComboBox::UpdateColumnWidth(CDC& dc, int column, int row) {
    const auto index = static_cast<std::size_t>(column);
    const auto widthOf = [&](int r) {
        const std::string& text = m_strCells.Text(column, r);
        return text.empty() ? 0 : dc.GetTextExtentPoint32(text).cx + kFramePadding;
    };
    // Measuring goes through every list row, so it is done once and kept until a stored cell, a
    // change of the list or a new font sets the flag again.
    if (m_bWidthStale[index]) {
        // Every row of a list shares its column widths, so that the frames line up.
        int widest = 0;
        const int rows = std::min(GetCount(), m_strCells.Rows());
        for (int r = 0; r < rows; ++r) {
            widest = std::max(widest, widthOf(r));
        }
        m_nColumnWidth[index] = widest;
        m_bWidthStale[index] = false;
    }
    // This can only widen the column, and the wider value stays for the other rows until the next
    // full measurement.
    if (row >= GetCount()) {
        // A row without a list entry is painted only on request; it still gets room for itself.
        m_nColumnWidth[index] = std::max(m_nColumnWidth[index], widthOf(row));
    }
}

}  // namespace vantor::controls

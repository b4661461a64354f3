#include "controls/column_combo_box.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "controls/column_item_delegate.h"
#include "platform/byte_text.h"
#include "platform/combo_items.h"
#include "platform/draw_constants.h"
#include "platform/qpainter_dc.h"

namespace vantor::controls {

using platform::CB_ERR;

namespace {

constexpr int kCheckBoxWidth = 17;  // the check box at a row's right end
constexpr int kDroppedMargin = 4;   // room after the last text, so that it does not touch

}  // namespace

CColumnComboBox::CColumnComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The list is the census's rows in order: typing must neither add entries nor complete the
    // text, because the purge acts on what the edit field holds.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setItemDelegate(new ColumnItemDelegate(*this, this));
    view()->window()->installEventFilter(this);
    PreSubclassWindow();
}

CColumnComboBox::~CColumnComboBox() = default;

void CColumnComboBox::PreSubclassWindow() {
    // A child control is never topmost, so there is no WS_EX_TOPMOST to take away, and Qt's
    // combo box needs no attaching of its own.
    m_titleTip.Create(this);
}

bool CColumnComboBox::Create(const platform::CRect& rect, QWidget* parent) {
    setParent(parent);
    setGeometry(platform::ToQRect(rect));
    return true;
}

void CColumnComboBox::InitColumns(int columns, unsigned textFormat, bool checkBoxes, int mode) {
    m_nColumns = std::min(columns, ColumnCells::kColumns);
    m_nTextFormat = textFormat;
    m_bCheckBoxes = checkBoxes;
    m_nMode = mode;
    m_nLastRow = -1;
    m_nMarkedRow = -1;
    // The platform's tool tips need no switching on in Qt; the control offers none of its own.
}

bool CColumnComboBox::RowStorable(int row) const {
    return row >= 0 && (row < ColumnCells::kInitialRows || row <= GetCount());
}

void CColumnComboBox::Store(int column, int row, std::string text) {
    if (m_strCells.Store(column, row, std::move(text))) {
        m_bWidthStale[static_cast<std::size_t>(column)] = true;
    }
}

int CColumnComboBox::AddItem(std::string text, int column, int row, int /*format*/, int /*extra*/) {
    if (column < 0 || column >= ColumnCells::kColumns || !RowStorable(row)) {
        return CB_ERR;
    }
    int result = row;
    if (row != m_nLastRow) {
        // CB_ADDSTRING selects nothing and leaves the edit field alone; Qt would select the
        // first entry of an empty list and show its text.
        const bool hadSelection = currentIndex() >= 0;
        const QString editText = currentText();
        const int before = count();
        platform::addComboItem(*this, text);
        result = count() > before ? before : CB_ERR;
        if (!hadSelection && currentIndex() >= 0) {
            setCurrentIndex(-1);
            setEditText(editText);
        }
        std::fill(m_bWidthStale.begin(), m_bWidthStale.end(), true);
    }
    m_nLastRow = row;
    Store(column, row, std::move(text));
    return result;
}

int CColumnComboBox::SetItemText(std::string text, int column, int row, int /*format*/,
                                 int /*extra*/) {
    if (row < 0 || row >= GetCount() || column < 0 || column >= ColumnCells::kColumns) {
        return CB_ERR;
    }
    Store(column, row, std::move(text));
    return row;
}

int CColumnComboBox::GetItemText(int column, int row, std::string& text) const {
    text = m_strCells.Text(column, row);
    return static_cast<int>(text.size());
}

void CColumnComboBox::ResetContent() {
    clear();
    clearEditText();
    m_nLastRow = -1;
    std::fill(m_bWidthStale.begin(), m_bWidthStale.end(), true);
}

int CColumnComboBox::GetCount() const {
    return count();
}

int CColumnComboBox::GetDroppedState() const {
    // The list lives in a popup of its own that exists from the first look at the view on.
    const QWidget* popup = view()->window();
    return popup != window() && popup->isVisible() ? 1 : 0;
}

int CColumnComboBox::GetDroppedWidth() const {
    // The rows' painter measures with the list's font, as this does.
    const QFontMetrics metrics(view()->font());
    const auto extent = [&](const std::string& text) {
        return metrics.horizontalAdvance(platform::toDisplay(text));
    };
    const int rows = std::min(GetCount(), m_strCells.Rows());
    int width = 1;  // the strip left of the first frame
    for (int column = 0; column < m_nColumns; ++column) {
        int widest = 0;
        for (int row = 0; row < rows; ++row) {
            const std::string& text = m_strCells.Text(column, row);
            if (column < m_nColumns - 1) {
                widest = std::max(widest, text.empty() ? 0 : extent(text) + kFramePadding);
            } else {
                // The tip stays away while the display text with its two spaces fits the frame.
                widest = std::max(widest, extent(text + "  ") + 1);
            }
        }
        width += widest;
    }
    if (m_bCheckBoxes) {
        width += kCheckBoxWidth;
    }
    return std::max(width + kDroppedMargin, this->width());
}

void CColumnComboBox::showPopup() {
    QAbstractItemView* list = view();
    int chrome = 2 * list->frameWidth();
    if (count() > maxVisibleItems()) {
        chrome += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    }
    // The popup frames the list; the rows, the list's frame and the popup's must fit the screen.
    int popupChrome = 0;
    QWidget* popup = list->window();
    if (auto* frame = qobject_cast<QFrame*>(popup); frame != nullptr && popup != window()) {
        popupChrome = 2 * frame->frameWidth();
        if (const QLayout* layout = popup->layout()) {
            popupChrome += layout->contentsMargins().left() + layout->contentsMargins().right();
        }
    }
    const int screenWidth = screen() != nullptr ? screen()->availableGeometry().width() : 0;
    const int wanted = GetDroppedWidth() + chrome;
    const int overflow = screenWidth > 0 ? wanted + popupChrome - screenWidth : 0;
    list->setMinimumWidth(wanted - std::max(0, overflow));
    // Then the name column gives way so that the counts stay in view, and the title tip shows a
    // row whose name is cut.
    m_nFirstColumnRoom = overflow > 0 ? firstColumnRoom(overflow) : 0;
    QComboBox::showPopup();
}

int CColumnComboBox::firstColumnRoom(int overflow) {
    std::fill(m_bWidthStale.begin(), m_bWidthStale.end(), true);
    const QFontMetrics metrics(view()->font());
    int firstColumn = 0;
    const int rows = std::min(GetCount(), m_strCells.Rows());
    for (int row = 0; row < rows; ++row) {
        const std::string& text = m_strCells.Text(0, row);
        if (!text.empty()) {
            firstColumn = std::max(
                firstColumn, metrics.horizontalAdvance(platform::toDisplay(text)) + kFramePadding);
        }
    }
    return std::max(2 * kFramePadding, firstColumn - overflow);
}

void CColumnComboBox::MeasureItem(MEASUREITEMSTRUCT& request) {
    if (Framed()) {
        request.itemHeight = kFramedItemHeight;
    }
}

int CColumnComboBox::CompareItem(int /*first*/, int /*second*/) const {
    return -1;
}

bool CColumnComboBox::eventFilter(QObject* watched, QEvent* event) {
    // Nothing paints a list item once the list has closed, so a tip left up would float over
    // the window, above every other application, until the list opened again.
    if (event->type() == QEvent::Hide && watched == view()->window()) {
        m_titleTip.Hide();
    }
    return QComboBox::eventFilter(watched, event);
}

void CColumnComboBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        std::fill(m_bWidthStale.begin(), m_bWidthStale.end(), true);
    }
    QComboBox::changeEvent(event);
}

}  // namespace vantor::controls

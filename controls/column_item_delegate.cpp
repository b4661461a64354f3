#include "controls/column_item_delegate.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionViewItem>

#include "controls/column_combo_box.h"
#include "platform/draw_constants.h"
#include "platform/qpainter_dc.h"

namespace vantor::controls {

namespace {

// The platform measures an item as one line of the font and a pixel above and below it.
constexpr int kItemPadding = 2;

}  // namespace

ColumnItemDelegate::ColumnItemDelegate(CColumnComboBox& combo, QObject* parent)
    : QAbstractItemDelegate(parent), m_combo(combo) {}

void ColumnItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    painter->save();
    painter->setFont(option.font);
    platform::QPainterDC dc(*painter, option.widget);

    DRAWITEMSTRUCT request;
    request.itemID = index.isValid() ? index.row() : -1;
    // Qt repaints whole items; it has no separate focus or selection actions.
    request.itemAction = platform::ODA_DRAWENTIRE;
    if ((option.state & QStyle::State_Selected) != 0) {
        request.itemState |= platform::ODS_SELECTED;
    }
    if ((option.state & QStyle::State_HasFocus) != 0) {
        request.itemState |= platform::ODS_FOCUS;
    }
    if ((option.state & QStyle::State_Enabled) == 0) {
        request.itemState |= platform::ODS_DISABLED;
    }
    request.hDC = &dc;
    request.rcItem = platform::ToCRect(option.rect);
    const bool tipWasShown = m_combo.TitleTip().IsWindowVisible();
    m_combo.DrawItem(request);
    painter->restore();
    if (!tipWasShown && m_combo.TitleTip().IsWindowVisible()) {
        // A tip that has just appeared shows only its background; it gets its text when the
        // item is painted again, so that is asked for at once rather than at the next highlight.
        if (const auto* list = qobject_cast<const QAbstractItemView*>(option.widget)) {
            list->viewport()->update(option.rect);
        }
    }
}

QSize ColumnItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    MEASUREITEMSTRUCT request;
    request.itemID = index.isValid() ? index.row() : -1;
    request.itemWidth = option.rect.width();
    request.itemHeight = QFontMetrics(option.font).height() + kItemPadding;
    m_combo.MeasureItem(request);
    return {request.itemWidth, request.itemHeight};
}

}  // namespace vantor::controls

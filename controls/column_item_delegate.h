#pragma once

#include <QAbstractItemDelegate>

namespace vantor::controls {

class CColumnComboBox;

// Turns the drop-down list's paint and size requests into the combo box's DrawItem and
// MeasureItem, with the item's row as its index and a device context over the list's painter.
class ColumnItemDelegate final : public QAbstractItemDelegate {
public:
    ColumnItemDelegate(CColumnComboBox& combo, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CColumnComboBox& m_combo;
};

}  // namespace vantor::controls

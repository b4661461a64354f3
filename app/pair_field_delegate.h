#pragma once

#include <functional>

#include <QStyledItemDelegate>

namespace vantor::app {

// The cells of the key/value table: what the grammar cannot hold is refused as it is typed, and
// say is told why.
class PairDelegate final : public QStyledItemDelegate {
public:
    PairDelegate(std::function<void(const QString&)> say, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

private:
    std::function<void(const QString&)> m_say;
};

}  // namespace vantor::app

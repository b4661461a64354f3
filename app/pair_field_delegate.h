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

protected:
    // Enter commits the cell and Esc drops its typing; neither goes on to the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> m_say;
};

}  // namespace vantor::app

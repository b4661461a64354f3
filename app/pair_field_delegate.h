#pragma once

#include <functional>

#include <QStyledItemDelegate>

#include "entities/entity_definitions.h"

namespace vantor::app {

// The cells of the key/value table: what the grammar cannot hold is refused as it is typed, and
// say is told why. Where the definitions know the shown entity's class, a key's cell offers the
// class's keys and a value's cell is the editor of its kind: a colour, the named spawnflags, a
// list of choices.
class PairDelegate final : public QStyledItemDelegate {
public:
    // The class of the entity the table shows; null when the definitions know none.
    using ClassLookup = std::function<const entities::ResolvedClass*()>;

    PairDelegate(std::function<void(const QString&)> say, ClassLookup shownClass, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // The flags' list is as tall as its flags, below the cell or above it where it fits.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    // Enter commits the cell and Esc drops its typing; neither goes on to the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* valueEditor(QWidget* parent, const QModelIndex& index, const std::string& key,
                         const entities::KeyDefinition* definition);
    void offerKeys(QWidget& field, const entities::ResolvedClass& shown) const;

    std::function<void(const QString&)> m_say;
    ClassLookup m_shownClass;
};

}  // namespace vantor::app

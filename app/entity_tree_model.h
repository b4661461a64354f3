#pragma once

#include <QAbstractItemModel>

#include "entities/plain_entity_tree.h"

namespace vantor::app {

// The entity tree as a Qt item model: one column of texts, straight from the compact tree, so
// that a map's whole entity lump shows at once.
class EntityTreeModel final : public QAbstractItemModel {
public:
    explicit EntityTreeModel(QObject* parent = nullptr);

    // The tree to fill; call begin/endFill around changing it.
    entities::EntityTree& tree() { return m_tree; }
    const entities::EntityTree& tree() const { return m_tree; }
    void beginFill() { beginResetModel(); }
    void endFill() { endResetModel(); }

    entities::TreeItem itemOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    bool hasChildren(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    entities::EntityTree m_tree;
};

}  // namespace vantor::app

#include "app/entity_tree_model.h"

#include "platform/byte_text.h"

namespace vantor::app {

using entities::kTreeRoot;
using entities::TreeItem;

EntityTreeModel::EntityTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TreeItem EntityTreeModel::itemOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TreeItem>(index.internalId()) : kTreeRoot;
}

QModelIndex EntityTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0) {
        return {};
    }
    const TreeItem item = m_tree.child(itemOf(parent), static_cast<std::size_t>(row));
    return item == kTreeRoot ? QModelIndex() : createIndex(row, 0, static_cast<quintptr>(item));
}

QModelIndex EntityTreeModel::parent(const QModelIndex& child) const {
    const TreeItem item = itemOf(child);
    if (item == kTreeRoot) {
        return {};
    }
    const TreeItem up = m_tree.parent(item);
    if (up == kTreeRoot) {
        return {};
    }
    return createIndex(static_cast<int>(m_tree.row(up)), 0, static_cast<quintptr>(up));
}

int EntityTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) {
        return 0;
    }
    return static_cast<int>(m_tree.childCount(itemOf(parent)));
}

int EntityTreeModel::columnCount(const QModelIndex& /*parent*/) const {
    return 1;
}

bool EntityTreeModel::hasChildren(const QModelIndex& parent) const {
    return m_tree.GetChildItem(itemOf(parent)) != kTreeRoot;
}

QVariant EntityTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    const std::string_view text = m_tree.text(itemOf(index));
    // The info tip shows an item's whole text.
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

Qt::ItemFlags EntityTreeModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace vantor::app

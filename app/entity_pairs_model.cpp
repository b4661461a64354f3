#include "app/entity_pairs_model.h"

#include <QBrush>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include "entities/entity_lines.h"
#include "entities/key_roles.h"
#include "platform/byte_text.h"

namespace vantor::app {

EntityPairsModel::EntityPairsModel(QObject* parent) : QAbstractTableModel(parent) {}

void EntityPairsModel::show(std::int64_t entity, std::vector<entities::Pair> pairs) {
    beginResetModel();
    m_entity = entity;
    m_pairs = std::move(pairs);
    endResetModel();
}

bool EntityPairsModel::isTargetKey(int row) const {
    if (row < 0 || row >= static_cast<int>(m_pairs.size())) {
        return false;
    }
    // The keys the check follows as links, so that the window and the check agree.
    return entities::isLinkKey(m_pairs[static_cast<std::size_t>(row)].key);
}

std::int64_t EntityPairsModel::linkOf(int row) const {
    if (!m_links || row < 0 || row >= static_cast<int>(m_pairs.size())) {
        return -1;
    }
    const entities::Pair& pair = m_pairs[static_cast<std::size_t>(row)];
    // An entity's own name is no link to itself.
    if (pair.value.empty() || entities::lowerAscii(pair.key) == "targetname") {
        return -1;
    }
    return m_links(pair.value);
}

int EntityPairsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_pairs.size());
}

int EntityPairsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant EntityPairsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_pairs.size())) {
        return {};
    }
    const entities::Pair& pair = m_pairs[static_cast<std::size_t>(index.row())];
    const bool value = index.column() == kValueColumn;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return platform::toDisplay(value ? pair.value : pair.key);
        case Qt::ForegroundRole:
            if (value && linkOf(index.row()) >= 0) {
                return QGuiApplication::palette().brush(QPalette::Link);
            }
            if (value && isTargetKey(index.row()) && !pair.value.empty()) {
                return QBrush(Qt::red);
            }
            return {};
        case Qt::FontRole:
            if (value && linkOf(index.row()) >= 0) {
                QFont font;
                font.setUnderline(true);
                return font;
            }
            return {};
        case Qt::ToolTipRole:
            if (value && linkOf(index.row()) >= 0) {
                return QStringLiteral("Double click or Ctrl+Enter: select the entity it names");
            }
            if (value && isTargetKey(index.row()) && !pair.value.empty()) {
                return QStringLiteral("No entity has this targetname");
            }
            return platform::toDisplay(value ? pair.value : pair.key);
        default:
            return {};
    }
}

QVariant EntityPairsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return section == kKeyColumn ? QStringLiteral("Key") : QStringLiteral("Value");
}

bool EntityPairsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !m_onEdit) {
        return false;
    }
    return m_onEdit(index.row(), index.column(), platform::fromDisplay(value.toString()));
}

Qt::ItemFlags EntityPairsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable |
           (m_onEdit ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

}  // namespace vantor::app

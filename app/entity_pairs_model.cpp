/*
 * Serves key and value rows to a Qt table, either for one entity or as a shared set in which
 * values can be marked mixed. The show methods replace the model's copy of the pairs, while edits
 * go to a callback, so a new value appears when the pairs are shown again. A second callback
 * resolves a value to an entity, and its answer drives the colour, underline and tooltip of value
 * cells. A key being added can stand as a provisional last row until the pairs are replaced or it
 * is dropped.
 */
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

void EntityPairsModel::showShared(std::vector<entities::Pair> pairs, std::vector<bool> mixed) {
    beginResetModel();
    m_provisional = false;
    m_shared = true;
    m_entity = -1;
    m_pairs = std::move(pairs);
    m_mixed = std::move(mixed);
    endResetModel();
}

// For the same entity with the same number of rows only a data change is announced; otherwise the
// model is reset. A provisional row counts in that comparison, so four pairs plus a provisional
// one can be replaced by five real pairs without a reset. An empty list resets, as it has no last
// row to name.
void EntityPairsModel::show(std::int64_t entity, std::vector<entities::Pair> pairs) {
    m_provisional = false;
    if (m_shared) {
        m_entity = -2;  // never the same entity: the table is made anew
    }
    m_shared = false;
    m_mixed.clear();
    if (entity == m_entity && pairs.size() == m_pairs.size() && !pairs.empty()) {
        // A change over more than one cell leaves an open cell's typing alone.
        m_pairs = std::move(pairs);
        emit dataChanged(index(0, 0), index(static_cast<int>(m_pairs.size()) - 1, kColumns - 1));
        return;
    }
    beginResetModel();
    m_entity = entity;
    m_pairs = std::move(pairs);
    endResetModel();
}

// Dropping an earlier provisional row first keeps at most one, in last place, which
// dropProvisional relies on when it removes the back.
void EntityPairsModel::addProvisional(std::string key) {
    dropProvisional();
    const int row = static_cast<int>(m_pairs.size());
    beginInsertRows({}, row, row);
    m_pairs.push_back({std::move(key), {}});
    m_provisional = true;
    endInsertRows();
}

void EntityPairsModel::dropProvisional() {
    if (!m_provisional) {
        return;
    }
    const int row = static_cast<int>(m_pairs.size()) - 1;
    beginRemoveRows({}, row, row);
    m_pairs.pop_back();
    m_provisional = false;
    endRemoveRows();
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
    // Callers take zero or more as a link, so ordinal 0 counts and a negative answer means none.
    return m_links(pair.value);
}

int EntityPairsModel::rowCount(const QModelIndex& parent) const {
    // Qt asks for a cell's children through a valid parent, and a table's cells have none.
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
            if (value && isMixed(index.row())) {
                return QStringLiteral("(mixed)");
            }
            return platform::toDisplay(value ? pair.value : pair.key);
        case Qt::EditRole:
            // The editor gets the stored value even in a mixed cell, so typing does not start from
            // the text "(mixed)".
            return platform::toDisplay(value ? pair.value : pair.key);
        case Qt::ForegroundRole:
            // The order matters: mixed comes before a link and a link before red, which leaves red
            // for a filled value under a link key that resolves to no entity.
            if (value && isMixed(index.row())) {
                return QGuiApplication::palette().brush(QPalette::PlaceholderText);
            }
            if (value && linkOf(index.row()) >= 0) {
                return QGuiApplication::palette().brush(QPalette::Link);
            }
            if (value && isTargetKey(index.row()) && !pair.value.empty()) {
                return QBrush(Qt::red);
            }
            return {};
        case Qt::FontRole:
            if (value && isMixed(index.row())) {
                QFont font;
                font.setItalic(true);
                return font;
            }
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
            if (!value && m_keyHelp) {
                // An empty help text falls through to the cell's own text below.
                if (const std::string help = m_keyHelp(pair.key); !help.empty()) {
                    return platform::toDisplay(pair.key + ": " + help);
                }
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
    const std::string bytes = platform::fromDisplay(value.toString());
    const bool taken = m_onEdit(index.row(), index.column(), bytes);
    // Asked only after the callback, since a show made from within it clears the provisional flag
    // and has already put the new pairs in place.
    if (taken && isProvisional(index.row()) && index.column() == kKeyColumn) {
        // The key typed stands at once: the value's cell, opened next by Tab, is that key's.
        m_pairs[static_cast<std::size_t>(index.row())].key = bytes;
        emit dataChanged(index, index);
    }
    return taken;
}

Qt::ItemFlags EntityPairsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Without an edit callback the table is read-only, and for shared pairs the keys are locked
    // while the values can still be edited.
    const bool editable = m_onEdit && !(m_shared && index.column() == kKeyColumn);
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable |
           (editable ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

}  // namespace vantor::app

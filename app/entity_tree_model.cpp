/*
 * Serves classnames, their entities and the entities' property lines to Qt views straight from
 * m_tree, with m_index as the look-up between rows and ordinals and as the filter. An index
 * carries its level and an ordinal packed in its id, which index, parent, rowCount and data
 * unpack, so no node objects are kept. Changes keep one order: the view is warned, m_tree changes,
 * m_index is brought into step and filtered, the view is told it is over. Without a filter, an
 * edit of one entity moves just that entity's rows; fills, filters, appends and removals reset the
 * model.
 */
#include "app/entity_tree_model.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

namespace vantor::app {

using entities::kTreeRoot;
using entities::TreeItem;

namespace {

// Must match the start of a classname item's text exactly, spaces included, or data leaves the key
// on the row.
const QString kClassnamePrefix = QStringLiteral("classname = ");

// An index's id tells its level in the top two bits and, below them, the ordinal of its
// classname or entity; a line is known by its entity's ordinal and its row.
enum class Level : quintptr { None = 0, Classname = 1, Entity = 2, Line = 3 };
// With a 64-bit quintptr the shift is 62, so a 32-bit ordinal fits below the level; with a 32-bit
// one it is 30, and ordinals must stay below 2^30 or they would run into the level.
constexpr int kLevelShift = static_cast<int>(sizeof(quintptr) * 8) - 2;
constexpr quintptr kOrdinalMask = (quintptr{1} << kLevelShift) - 1;

// For example, entity 5 gets 2 in the top two bits and 5 below them; its third line gets level 3
// with the same 5, and the index's own row tells which line it is.
quintptr idOf(Level level, std::uint32_t ordinal) {
    return (static_cast<quintptr>(level) << kLevelShift) | ordinal;
}

// An invalid index is the root of the tree in Qt's models, so it maps to None before its id is
// looked at.
Level levelOf(const QModelIndex& index) {
    return index.isValid() ? static_cast<Level>(index.internalId() >> kLevelShift) : Level::None;
}

// Means something only for a valid index, so callers settle the level first. For a line this is
// the ordinal of its entity, not of the line.
std::uint32_t ordinalOf(const QModelIndex& index) {
    return static_cast<std::uint32_t>(index.internalId() & kOrdinalMask);
}

// The length goes along because a string_view need not end in a null byte.
QString shown(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

EntityTreeModel::EntityTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// Opens a reset that endFill closes; the caller changes tree() between the two. The look-up is
// emptied at once, as its items belong to the old tree, and so are the places, so new places are
// to be set after this call.
void EntityTreeModel::beginFill() {
    beginResetModel();
    m_index.clear();
    m_places.clear();
}

// The look-up is built from the finished tree first, since the filter works on what build found.
// m_filter outlives the fill, so a new file shows under the text already typed.
void EntityTreeModel::endFill() {
    m_index.build(m_tree);
    m_index.filter(m_filter);
    endResetModel();
}

// The same text again returns early: a reset makes a view forget its open items and its current
// row for nothing.
void EntityTreeModel::setFilter(const std::string& text) {
    if (text == m_filter) {
        return;
    }
    // A reset costs as little as the rows the view lays out again, however many were hidden.
    beginResetModel();
    m_filter = text;
    m_index.filter(m_filter);
    endResetModel();
}

// Without a filter the old rows are removed and the new ones inserted, so the entity's own row
// stays where it is and the view keeps its other items open. With a filter the new lines may hide
// or show the entity, which can move other rows too, so the whole model is reset.
void EntityTreeModel::replaceEntityLines(std::uint32_t ordinal,
                                         const std::vector<std::string>& lines) {
    if (ordinal >= m_index.entityTotal()) {
        return;
    }
    const TreeItem item = m_index.entityItem(ordinal);
    if (m_index.filtered()) {
        beginResetModel();
        m_tree.ReplaceChildren(item, lines);
        m_index.updateEntity(ordinal);
        m_index.filter(m_filter);
        endResetModel();
        return;
    }
    const QModelIndex entity = indexOfEntity(ordinal);
    const int before = static_cast<int>(m_tree.childCount(item));
    // Qt wants rowCount to give the new count by endRemoveRows, yet the tree still holds the old
    // lines here. m_emptied makes rowCount answer 0 for this entity until the new lines are
    // announced. Removing nothing is skipped, as the range 0 to -1 is not a valid one.
    if (entity.isValid() && before > 0) {
        beginRemoveRows(entity, 0, before - 1);
        m_emptied = ordinal;
        endRemoveRows();
    }
    m_tree.ReplaceChildren(item, lines);
    m_index.updateEntity(ordinal);
    const int after = static_cast<int>(m_tree.childCount(item));
    // The mirror of the removal: the entity counts as empty up to beginInsertRows, and m_emptied
    // is lifted before endInsertRows, so that the view finds the new count. Three new lines are
    // announced as rows 0 to 2.
    if (entity.isValid() && after > 0) {
        beginInsertRows(entity, 0, after - 1);
        m_emptied = -1;
        endInsertRows();
    }
    // Covers an entity left with no lines, for which the insertion above did not run.
    m_emptied = -1;
    // The text beside the entity is taken from one of its lines, so it may have changed along with
    // them.
    if (entity.isValid()) {
        const QModelIndex beside = entity.siblingAtColumn(kBesideColumn);
        emit dataChanged(beside, beside);
    }
}

// Works in two passes under one reset: the first puts the items in the tree and remembers them,
// the second enters them in m_index. When an insertion fails the second pass is skipped, ordinals
// stays empty and m_index knows nothing of the items already inserted.
bool EntityTreeModel::appendEntities(const std::vector<NewEntity>& added,
                                     std::vector<std::uint32_t>& ordinals) {
    ordinals.clear();
    // A reset costs what the rows the view lays out again cost, as the filter's does.
    beginResetModel();
    // The tree first, then the look-up: reading the tree's rows after each insertion would
    // index the whole tree again each time.
    std::unordered_map<std::string_view, TreeItem> classnames;
    for (std::size_t c = 0; c < m_index.classnameTotal(); ++c) {
        const TreeItem item = m_index.classnameItem(static_cast<std::uint32_t>(c));
        classnames.emplace(m_tree.text(item), item);
    }
    std::unordered_map<TreeItem, std::size_t> counts;  // each classname's entities so far
    // Counts start from all entities of a classname, hidden ones included, so the numbering goes
    // on correctly under a filter.
    for (std::size_t c = 0; c < m_index.classnameTotal(); ++c) {
        counts[m_index.classnameItem(static_cast<std::uint32_t>(c))] =
            m_index.entityCount(static_cast<std::uint32_t>(c));
    }
    std::vector<TreeItem> newClassnames;
    std::vector<std::pair<TreeItem, TreeItem>> entities;  // classname item, entity item
    bool held = true;
    for (const NewEntity& entity : added) {
        auto found = classnames.find(entity.label);
        if (found == classnames.end()) {
            const TreeItem made = m_tree.InsertItem(entity.label, kTreeRoot);
            // InsertItem answers kTreeRoot when it could not insert; the root is never a new item,
            // so it can stand for failure.
            if (made == kTreeRoot) {
                held = false;
                break;
            }
            newClassnames.push_back(made);
            found = classnames.emplace(m_tree.text(made), made).first;
        }
        const TreeItem classnameItem = found->second;
        // With 3 entities of the classname so far the new one is "4"; a classname made just above
        // has no count yet, starts from 0 and gives "1".
        const std::string number = std::to_string(++counts[classnameItem]);
        const TreeItem item = m_tree.InsertItem(number, classnameItem);
        held = item != kTreeRoot;
        for (const std::string& line : entity.lines) {
            // held is tested first, so after one failure no further line is inserted.
            held = held && m_tree.InsertItem(line, item) != kTreeRoot;
        }
        if (!held) {
            break;
        }
        m_tree.SortChildren(item);
        entities.emplace_back(classnameItem, item);
    }
    if (held) {
        // Classname items are sorted only when one was added; entities stay in the order they were
        // appended.
        if (!newClassnames.empty()) {
            m_tree.SortChildren(kTreeRoot);
            m_index.appendClassnames(newClassnames);
        }
        // Built after appendClassnames, so that the new classnames have ordinals too. Inside this
        // block the name hides the function ordinalOf.
        std::unordered_map<TreeItem, std::uint32_t> ordinalOf;
        for (std::size_t c = 0; c < m_index.classnameTotal(); ++c) {
            ordinalOf[m_index.classnameItem(static_cast<std::uint32_t>(c))] =
                static_cast<std::uint32_t>(c);
        }
        for (const auto& [classnameItem, item] : entities) {
            ordinals.push_back(m_index.appendEntity(ordinalOf[classnameItem], item));
        }
        m_index.filter(m_filter);
    }
    endResetModel();
    return held;
}

// Goes from the last ordinal back to the first, because each entity must be the last of its
// classname at the moment it is taken out. With entities 7 and 8 of one classname, 8 has to go
// before 7 can.
bool EntityTreeModel::removeLastEntities(const std::vector<std::uint32_t>& ordinals) {
    beginResetModel();
    bool taken = true;
    for (auto ordinal = ordinals.rbegin(); taken && ordinal != ordinals.rend(); ++ordinal) {
        taken = *ordinal < m_index.entityTotal();
        if (taken) {
            const TreeItem classname = m_index.classnameItem(m_index.classnameOf(*ordinal));
            const TreeItem item = m_index.entityItem(*ordinal);
            // The order of the tests counts: the classname must have a child before its last one
            // is detached, and the detached item must be the one the look-up named, or tree and
            // look-up have come apart.
            taken = m_tree.GetChildItem(classname) != kTreeRoot &&
                    m_index.removeLastEntity(*ordinal) && m_tree.DetachLastChild(classname) == item;
        }
    }
    if (taken) {
        m_index.filter(m_filter);
    }
    endResetModel();
    return taken;
}

// Grows the list as needed, so places may be set in any order. No signal goes out: the view shows
// the place when it next paints the row.
void EntityTreeModel::setPlace(std::uint32_t ordinal, Place place) {
    if (m_places.size() <= ordinal) {
        m_places.resize(std::size_t{ordinal} + 1);
    }
    m_places[ordinal] = place;
}

// A line has no item in its id: it is found as child number row of its entity, so a line's index
// holds only until that entity's lines change. The root stands for an invalid index.
TreeItem EntityTreeModel::itemOf(const QModelIndex& index) const {
    switch (levelOf(index)) {
        case Level::Classname:
            return m_index.classnameItem(ordinalOf(index));
        case Level::Entity:
            return m_index.entityItem(ordinalOf(index));
        case Level::Line:
            return m_tree.child(m_index.entityItem(ordinalOf(index)),
                                static_cast<std::size_t>(index.row()));
        case Level::None:
            break;
    }
    return kTreeRoot;
}

// The row passed in counts shown rows only; classnameAt and entityAt turn it into an ordinal that
// does not depend on the filter. The bounds are checked first, so both get a row that exists.
QModelIndex EntityTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= kColumns || row >= rowCount(parent)) {
        return {};
    }
    const auto at = static_cast<std::size_t>(row);
    switch (levelOf(parent)) {
        case Level::None:
            return createIndex(row, column, idOf(Level::Classname, m_index.classnameAt(at)));
        case Level::Classname:
            return createIndex(row, column,
                               idOf(Level::Entity, m_index.entityAt(ordinalOf(parent), at)));
        case Level::Entity:
            return createIndex(row, column, idOf(Level::Line, ordinalOf(parent)));
        case Level::Line:
            break;
    }
    return {};
}

// The parent's row is looked up from the ordinal, as the child's id does not hold it. Parents are
// given in column 0, the only column that has children here.
QModelIndex EntityTreeModel::parent(const QModelIndex& child) const {
    switch (levelOf(child)) {
        case Level::Entity: {
            const std::uint32_t classname = m_index.classnameOf(ordinalOf(child));
            return createIndex(static_cast<int>(m_index.rowOfClassname(classname)), 0,
                               idOf(Level::Classname, classname));
        }
        case Level::Line: {
            const std::uint32_t entity = ordinalOf(child);
            return createIndex(static_cast<int>(m_index.rowOfEntity(entity)), 0,
                               idOf(Level::Entity, entity));
        }
        case Level::None:
        case Level::Classname:
            break;
    }
    return {};
}

int EntityTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) {
        return 0;
    }
    switch (levelOf(parent)) {
        case Level::None:
            return static_cast<int>(m_index.shownClassnames());
        case Level::Classname:
            return static_cast<int>(m_index.shownEntities(ordinalOf(parent)));
        case Level::Entity:
            if (static_cast<std::int64_t>(ordinalOf(parent)) == m_emptied) {
                return 0;
            }
            return static_cast<int>(m_tree.childCount(m_index.entityItem(ordinalOf(parent))));
        case Level::Line:
            break;
    }
    return 0;
}

int EntityTreeModel::columnCount(const QModelIndex& /*parent*/) const {
    return kColumns;
}

bool EntityTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

std::int64_t EntityTreeModel::entityOrdinalOf(const QModelIndex& index) const {
    const Level level = levelOf(index);
    return level == Level::Entity || level == Level::Line ? ordinalOf(index) : -1;
}

// The tests of the row come before entityAt, which must not be asked for a row beyond those shown.
QModelIndex EntityTreeModel::indexOfEntity(std::uint32_t ordinal, int column) const {
    if (ordinal >= m_index.entityTotal()) {
        return {};
    }
    const std::uint32_t classname = m_index.classnameOf(ordinal);
    const std::size_t row = m_index.rowOfEntity(ordinal);
    // Rows hold only while shown: the entity is shown when its row leads back to it.
    if (m_index.shownEntities(classname) == 0 || row >= m_index.shownEntities(classname) ||
        m_index.entityAt(classname, row) != ordinal) {
        return {};
    }
    return createIndex(static_cast<int>(row), column, idOf(Level::Entity, ordinal));
}

QString EntityTreeModel::placeText(const QModelIndex& index) const {
    if (levelOf(index) != Level::Entity || ordinalOf(index) >= m_places.size()) {
        return {};
    }
    const Place& place = m_places[ordinalOf(index)];
    return QStringLiteral("#%1, line %2")
        .arg(QString::number(place.number), QString::number(place.line));
}

QVariant EntityTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractItemModel::headerData(section, orientation, role);
    }
    return section == kTextColumn ? QStringLiteral("Entities")
                                  : QStringLiteral("Name or origin, place in the file");
}

QVariant EntityTreeModel::data(const QModelIndex& index, int role) const {
    if (index.isValid() && role == kPlaceRole && index.column() == kBesideColumn) {
        return placeText(index);
    }
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    const Level level = levelOf(index);
    const std::uint32_t ordinal = ordinalOf(index);
    if (index.column() == kBesideColumn) {
        if (level == Level::Classname) {
            const QString total = QString::number(m_index.entityCount(ordinal));
            return m_index.filtered()
                       ? QStringLiteral("%1 of %2")
                             .arg(QString::number(m_index.shownEntities(ordinal)), total)
                       : total;
        }
        // besideRow is the number of the line to show beside the entity, negative when it has
        // none. The line's whole text appears, key included.
        if (level == Level::Entity && m_index.besideRow(ordinal) >= 0) {
            return shown(
                m_tree.text(m_tree.child(m_index.entityItem(ordinal),
                                         static_cast<std::size_t>(m_index.besideRow(ordinal)))));
        }
        return {};
    }
    QString text = shown(m_tree.text(itemOf(index)));
    if (level == Level::Classname && text.startsWith(kClassnamePrefix)) {
        // The row is the classname: its key need not stand on every row.
        text.remove(0, kClassnamePrefix.size());
    }
    if (role == Qt::ToolTipRole && level == Level::Classname) {
        return QStringLiteral("%1 (%2 of %3)")
            .arg(text, QString::number(m_index.shownEntities(ordinal)),
                 QString::number(m_index.entityCount(ordinal)));
    }
    // The info tip shows an item's whole text.
    return text;
}

Qt::ItemFlags EntityTreeModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace vantor::app

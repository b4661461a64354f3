#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QAbstractItemModel>

#include "app/entity_index.h"
#include "entities/entity_tree.h"

namespace vantor::app {

// The entity tree as a Qt item model, straight from the compact tree so that a map's whole
// entity lump shows at once. Column 0 holds the tree's texts; column 1 beside a classname item
// how many of its entities are shown, beside an entity its targetname or else its origin. A
// filter keeps the entities that have a line containing its text.
class EntityTreeModel final : public QAbstractItemModel {
public:
    enum Column { kTextColumn = 0, kBesideColumn = 1, kColumns = 2 };

    explicit EntityTreeModel(QObject* parent = nullptr);

    // The tree to fill; call beginFill and endFill around changing it. The filter stays.
    entities::EntityTree& tree() { return m_tree; }
    const entities::EntityTree& tree() const { return m_tree; }
    void beginFill();
    void endFill();

    // Gives one entity these property lines (item texts) in place, with the rows of the view
    // told, so that an edit costs what the entity holds rather than the whole tree. A filter in
    // force is run again, which shows the rows anew.
    void replaceEntityLines(std::uint32_t ordinal, const std::vector<std::string>& lines);

    // An entity added after the last one of the file: its label and lines as the fill makes
    // them (entities::EntityItemTexts).
    struct NewEntity {
        std::string label;
        std::vector<std::string> lines;
    };
    // Puts them in the tree after the other entities of their classnames (a classname item made
    // where there is none), numbered on from them, and tells the view; ordinals receives their
    // ordinals in order. False when the tree cannot hold them: it is then to be filled anew.
    bool appendEntities(const std::vector<NewEntity>& added, std::vector<std::uint32_t>& ordinals);
    // Takes out entities (ordinals in file order) that are each the last of their classname, as
    // the last entities of the file are, with the view told. False when one is not: the tree is
    // then to be filled anew.
    bool removeLastEntities(const std::vector<std::uint32_t>& ordinals);

    // The filter's text as bytes; empty shows everything.
    void setFilter(const std::string& text);
    const EntityIndex& entityIndex() const { return m_index; }

    entities::TreeItem itemOf(const QModelIndex& index) const;

    // Where each entity stands in the whole file, by ordinal: its number among all entities
    // (from 1) and its first line; empty when unknown. Shown beside the entity's name.
    struct Place {
        std::int64_t number = 0;
        std::int64_t line = 0;
    };
    void setPlaces(std::vector<Place> places) { m_places = std::move(places); }
    void setPlace(std::uint32_t ordinal, Place place);
    // "#12, line 40", or empty.
    QString placeText(const QModelIndex& index) const;
    static constexpr int kPlaceRole = Qt::UserRole + 1;

    // The ordinal of the entity an entity or line index belongs to; -1 for a classname.
    std::int64_t entityOrdinalOf(const QModelIndex& index) const;
    // The entity's index while the filter shows it, else an invalid index.
    QModelIndex indexOfEntity(std::uint32_t ordinal, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    bool hasChildren(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    entities::EntityTree m_tree;
    EntityIndex m_index;
    std::string m_filter;
    std::vector<Place> m_places;
    std::int64_t m_emptied = -1;  // an entity shown without lines while they are replaced
};

}  // namespace vantor::app

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entities/entity_tree.h"

namespace vantor::app {

// The viewer's look-up over a filled entity tree, built once per fill: the classname items with
// their entities, every entity's lines joined for searching, the line shown beside each entity,
// and which entities the filter lets through. Classnames and entities are numbered in tree order
// (ordinals); rows count only what the filter shows.
class EntityIndex {
public:
    // Reads tree through its public read operations; tree must stay unchanged until the next
    // build or clear. Every entity is shown.
    void build(const entities::EntityTree& tree);
    void clear();
    // Reads again the lines of one entity whose items the tree changed; the filter is not run
    // again.
    void updateEntity(std::uint32_t entity);
    // Takes in an entity item the tree gained under a classname item after the build: it gets
    // the next ordinal and comes after the classname's other entities. The filter is not run
    // again.
    std::uint32_t appendEntity(std::uint32_t classname, entities::TreeItem item);
    // Takes in classname items the tree gained after the build, once the tree has sorted them
    // among the others; they get the next ordinals.
    void appendClassnames(const std::vector<entities::TreeItem>& items);
    // Lets go of an entity that is the last of its classname, once the tree has let go of its
    // item; false, with nothing changed, for any other. The filter is not run again.
    bool removeLastEntity(std::uint32_t entity);
    std::size_t classnameTotal() const { return m_classnames.size(); }

    // Shows the entities in which some line, the classname line included, contains text,
    // ignoring the case of ASCII letters (the tree's texts are lower-case already); an empty
    // text shows every entity. Classname items without a shown entity are left out. A text of
    // the form key=value (a pair with that key and value), key~text (a pair with that key whose
    // value contains text), key? (the key is there) or !key? (it is not) looks at pairs instead;
    // a key holds no space.
    void filter(std::string_view text);
    bool filtered() const { return m_filtered; }

    std::size_t shownClassnames() const { return m_shownClassnames.size(); }
    std::uint32_t classnameAt(std::size_t row) const { return m_shownClassnames[row]; }
    std::size_t rowOfClassname(std::uint32_t classname) const {
        return m_classnames[classname].row;
    }
    std::size_t shownEntities(std::uint32_t classname) const {
        return m_classnames[classname].shown;
    }
    std::size_t entityCount(std::uint32_t classname) const {
        return m_classnames[classname].count + m_classnames[classname].appended.size();
    }
    std::size_t shownEntityTotal() const { return m_shown.size(); }
    std::uint32_t entityAt(std::uint32_t classname, std::size_t row) const {
        return m_shown[m_classnames[classname].firstShown + row];
    }
    std::size_t rowOfEntity(std::uint32_t entity) const { return m_entities[entity].row; }
    std::uint32_t classnameOf(std::uint32_t entity) const { return m_entities[entity].classname; }

    entities::TreeItem classnameItem(std::uint32_t classname) const {
        return m_classnames[classname].item;
    }
    entities::TreeItem entityItem(std::uint32_t entity) const { return m_entities[entity].item; }
    std::size_t entityTotal() const { return m_entities.size(); }
    // The ordinal of an entity item of the tree; -1 for any other item.
    std::int64_t ordinalOfItem(entities::TreeItem item) const {
        return item < m_ordinalOfItem.size() ? m_ordinalOfItem[item] : -1;
    }
    // The row of the entity's "targetname" line, else of its "origin" line; -1 for neither.
    int besideRow(std::uint32_t entity) const { return m_entities[entity].beside; }

private:
    struct Classname {
        entities::TreeItem item = entities::kTreeRoot;
        // The entities of the build, a run of ordinals, then those appended after it.
        std::uint32_t firstEntity = 0;
        std::uint32_t count = 0;
        std::vector<std::uint32_t> appended;
        std::uint32_t firstShown = 0;  // in m_shown
        std::uint32_t shown = 0;
        std::uint32_t row = 0;  // among the shown classnames, while shown
    };
    struct Entity {
        entities::TreeItem item = entities::kTreeRoot;
        std::uint32_t classname = 0;
        std::int32_t beside = -1;
        std::uint32_t row = 0;  // among its classname's shown entities, while shown
    };

    struct PairQuery;
    // Appends the lines of an entity item, each ended by a line feed; the row shown beside it.
    std::int32_t appendLines(entities::TreeItem item, std::string& out) const;
    // The lines of one entity, each ended by a line feed.
    std::string_view linesOf(std::uint32_t entity) const {
        return std::string_view(m_lines).substr(m_linesStart[entity],
                                                m_linesStart[entity + 1] - m_linesStart[entity]);
    }
    // Appends to m_shown the entities of one classname whose lines contain needle.
    void findIn(const Classname& classname, std::string_view needle);
    // Appends to m_shown the entities of one classname that the pair query takes.
    void findPairs(const Classname& classname, const PairQuery& query);

    const entities::EntityTree* m_tree = nullptr;
    std::vector<Classname> m_classnames;
    std::vector<Entity> m_entities;
    // Every entity's property lines, each ended by a line feed so that no match spans two; an
    // entity's lines start at m_linesStart[entity], the next entity's where they end.
    std::string m_lines;
    std::vector<std::size_t> m_linesStart;
    std::vector<std::uint32_t> m_shown;  // shown entities, classname after classname
    std::vector<std::uint32_t> m_shownClassnames;
    std::vector<std::uint32_t> m_order;  // the classnames in the tree's order
    std::vector<std::int32_t> m_ordinalOfItem;
    bool m_filtered = false;
};

}  // namespace vantor::app

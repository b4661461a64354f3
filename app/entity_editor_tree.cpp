// The editor's tree kept in step with the document's steps in place: an entity's new lines, the
// entities added after the last one, the last ones taken out; anything else shows it anew.

#include <algorithm>
#include <set>

#include <QStringListModel>
#include <QTreeView>

#include "app/entity_editor_panel.h"
#include "app/entity_tree_ctrl.h"
#include "entities/entity_lines.h"
#include "entities/entity_tree_fill.h"
#include "platform/byte_text.h"

namespace vantor::app {

using platform::toDisplay;

// Works in two passes: the first gathers the new lines of all the changed entities and can still
// give up with the tree untouched, the second puts them in. Mixing the two could leave some
// entities updated when a later one returns false.
bool EntityEditorPanel::updateInPlace(const EditPlace& place) {
    if (!place.pairsOnly) {
        return false;
    }
    const entities::EntityEdits& edits = *m_document.edits();
    EntityTreeModel* model = m_tree.model();
    const EntityIndex& index = model->entityIndex();
    // The step's own entity goes first, so selectEntities makes it the current item when several
    // changed.
    std::vector<std::int64_t> changed = {place.entity};
    changed.insert(changed.end(), place.others.begin(), place.others.end());
    struct NewLines {
        std::uint32_t ordinal;
        std::size_t entity;
        std::vector<std::string> lines;
    };
    std::vector<NewLines> replaced;
    for (const std::int64_t e : changed) {
        const auto entity = static_cast<std::size_t>(e);
        // An entity without an item has nothing to replace, and one without pairs has no lines to
        // show.
        if (m_document.ordinalOf(e) < 0 || edits.pairCount(entity) == 0) {
            return false;
        }
        const auto ordinal = static_cast<std::uint32_t>(m_document.ordinalOf(e));
        std::string label;
        std::vector<std::string> lines;
        if (!entities::EntityItemTexts(edits.textOf(entity), label, lines)) {
            return false;
        }
        // A new label moves the entity to another classname item: the whole tree is shown anew.
        const std::string_view shownLabel =
            model->tree().text(index.classnameItem(index.classnameOf(ordinal)));
        // Case is ignored: a label going from Light to light stays under the same item and is
        // updated in place.
        if (entities::lowerAscii(label) != entities::lowerAscii(shownLabel)) {
            return false;
        }
        replaced.push_back({ordinal, entity, std::move(lines)});
    }
    for (const NewLines& each : replaced) {
        // An entity open in the tree stays open with its new lines.
        const QModelIndex shown = model->indexOfEntity(each.ordinal);
        // Whether it is open is read before the lines are replaced, and the index is looked up
        // again afterwards, so no index from before the change is used on the changed model.
        const bool open = shown.isValid() && m_tree.view()->isExpanded(shown);
        model->replaceEntityLines(each.ordinal, each.lines);
        m_document.entityLinesChanged(*model, each.entity);
        if (open) {
            m_tree.view()->expand(model->indexOfEntity(each.ordinal));
        }
    }
    if (place.others.empty()) {
        selectEntity(place.entity, place.pair);
    } else {
        selectEntities(changed);
    }
    enableButtons();
    return true;
}

// Kept by text rather than by row, because rows may shift when classname items come or go.
std::set<QString> EntityEditorPanel::openClassnames() const {
    std::set<QString> open;
    const EntityTreeModel* model = m_tree.model();
    for (int row = 0; row < model->rowCount({}); ++row) {
        const QModelIndex classname = model->index(row, 0, {});
        if (m_tree.view()->isExpanded(classname)) {
            open.insert(classname.data().toString());
        }
    }
    return open;
}

// Only opens items, never closes one; a text that no longer has an item is passed over.
void EntityEditorPanel::reopenClassnames(const std::set<QString>& open) {
    const EntityTreeModel* model = m_tree.model();
    for (int row = 0; row < model->rowCount({}) && !open.empty(); ++row) {
        const QModelIndex classname = model->index(row, 0, {});
        if (open.count(classname.data().toString()) != 0) {
            m_tree.view()->setExpanded(classname, true);
        }
    }
}

// Runs after the document has taken the entities, so the total already counts them: with 10
// entities of which 3 are new, added must start at 7 and end at 9. The empty case is tested first,
// since front and back need an element. False may also come after the model has changed, so the
// caller must then fill the tree anew.
bool EntityEditorPanel::appendInPlace(const EditPlace& place) {
    const entities::EntityEdits& edits = *m_document.edits();
    const auto total = static_cast<std::int64_t>(edits.size());
    const auto count = static_cast<std::int64_t>(place.added.size());
    if (count == 0 || !place.removed.empty() || place.added.front() != total - count ||
        place.added.back() != total - 1) {
        return false;
    }
    EntityTreeModel* model = m_tree.model();
    std::vector<EntityTreeModel::NewEntity> added;
    std::vector<bool> shown;  // the tree leaves out an entity without lines
    QStringList newClassnames;
    for (const std::int64_t e : place.added) {
        EntityTreeModel::NewEntity entity;
        // One flag is kept for each added entity, with or without lines, so the ordinals can be
        // matched up again below.
        shown.push_back(entities::EntityItemTexts(edits.textOf(static_cast<std::size_t>(e)),
                                                  entity.label, entity.lines));
        if (shown.back()) {
            added.push_back(std::move(entity));
        }
        if (const std::string_view classname =
                edits.valueOf(static_cast<std::size_t>(e), "classname");
            !classname.empty()) {
            newClassnames.push_back(toDisplay(std::string(classname)));
        }
    }
    // Read before the model changes, to be put back once the new items are in.
    const std::set<QString> open = openClassnames();
    std::vector<std::uint32_t> ordinals;
    if (!model->appendEntities(added, ordinals)) {
        return false;
    }
    std::vector<std::int64_t> ordinalOfAdded;
    // The model's ordinals cover only the entities it was given; the others get -1. Flags true,
    // false, true with ordinals 7 and 8 give 7, -1, 8.
    auto next = ordinals.begin();
    for (const bool has : shown) {
        ordinalOfAdded.push_back(has ? static_cast<std::int64_t>(*next++) : -1);
    }
    if (!m_document.entitiesAppended(*model, ordinalOfAdded)) {
        return false;
    }
    // Completion learns the new classnames.
    QStringList completions = m_classnames->stringList();
    for (const QString& classname : newClassnames) {
        // The binary search needs a sorted list; inserting at the place it finds keeps it sorted
        // for the next name, and a name already there is not added twice.
        const auto at = std::lower_bound(completions.begin(), completions.end(), classname);
        if (at == completions.end() || *at != classname) {
            completions.insert(at, classname);
        }
    }
    m_classnames->setStringList(completions);
    reopenClassnames(open);
    selectEntity(place.entity, place.pair);
    enableButtons();
    return true;
}

// The document has already dropped the entities, so the total is what remains: with 7 left and 3
// taken out, removed must start at 7 and end at 9.
bool EntityEditorPanel::removeInPlace(const EditPlace& place) {
    const auto total = static_cast<std::int64_t>(m_document.edits()->size());
    const auto count = static_cast<std::int64_t>(place.removed.size());
    if (count == 0 || !place.added.empty() || place.removed.front() != total ||
        place.removed.back() != total + count - 1) {
        return false;
    }
    std::vector<std::uint32_t> ordinals;
    for (const std::int64_t e : place.removed) {
        // Entities the tree left out have no ordinal to remove, though they still count in the
        // number passed to the document below.
        if (const std::int64_t ordinal = m_document.ordinalOf(e); ordinal >= 0) {
            ordinals.push_back(static_cast<std::uint32_t>(ordinal));
        }
    }
    const std::set<QString> open = openClassnames();
    EntityTreeModel* model = m_tree.model();
    // The model goes first, and the document is told only when the model let the items go.
    if (!model->removeLastEntities(ordinals) ||
        !m_document.entitiesRemovedFromEnd(*model, static_cast<std::size_t>(count))) {
        return false;
    }
    reopenClassnames(open);
    // The step may name no entity, or one past the new end; the table then follows whatever is
    // still selected.
    if (place.entity >= 0 && place.entity < total) {
        selectEntity(place.entity, place.pair);
    } else {
        showSelection();
    }
    enableButtons();
    return true;
}

}  // namespace vantor::app

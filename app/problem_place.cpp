#include "app/problem_place.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <QTreeView>

#include "app/entity_editor_panel.h"
#include "app/entity_pairs_model.h"
#include "app/entity_tree_ctrl.h"
#include "app/problems_list.h"

namespace vantor::app {

void checkShownEntities(ProblemsList& problems, const EntityEditorPanel& editor) {
    if (const entities::EntityEdits* edits = editor.edits()) {
        problems.checkText(edits->text());
    } else if (!editor.path().empty()) {
        problems.checkFile(editor.path());
    } else {
        problems.clear();
    }
}

void showProblemPlace(EntityEditorPanel& editor, CEntityTreeCtrl& tree, std::int64_t entity,
                      std::int64_t line) {
    QTreeView* view = tree.view();
    EntityTreeModel* model = tree.model();
    if (view == nullptr || model == nullptr || entity < 0) {
        return;
    }
    const entities::EntityEdits* edits = editor.edits();
    if (edits == nullptr) {
        // A file shown read-only: its tree holds the entities in file order up to the fault.
        const QModelIndex item = model->indexOfEntity(static_cast<std::uint32_t>(entity));
        if (item.isValid()) {
            view->expand(item.parent());
            view->selectionModel()->setCurrentIndex(
                item, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            view->scrollTo(item);
        }
        return;
    }
    if (entity >= static_cast<std::int64_t>(edits->size())) {
        return;
    }
    // Each pair stands on a line of its own after the entity's "{" line.
    const std::int64_t first = edits->firstLines()[static_cast<std::size_t>(entity)];
    const std::int64_t pairs =
        static_cast<std::int64_t>(edits->pairCount(static_cast<std::size_t>(entity)));
    const std::int64_t pair = line - first - 1;
    const int shownPair = pair >= 0 && pair < pairs ? static_cast<int>(pair) : -1;
    editor.selectEntity(entity, shownPair);
    if (shownPair < 0) {
        return;
    }
    const QModelIndex item = view->currentIndex();
    const QModelIndex lineItem = model->index(shownPair, 0, item);
    if (!item.isValid() || !lineItem.isValid()) {
        return;
    }
    view->expand(item);
    view->selectionModel()->setCurrentIndex(
        lineItem, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(lineItem);
    // Choosing the line shows the entity's pairs again; the pair stays the current row.
    if (QTableView* table = editor.table(); table != nullptr && table->model() != nullptr) {
        table->setCurrentIndex(table->model()->index(shownPair, EntityPairsModel::kValueColumn));
    }
}

}  // namespace vantor::app

#include "app/problem_place.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <QTreeView>

#include "app/entity_editor_panel.h"
#include "app/entity_pairs_model.h"
#include "app/entity_tree_ctrl.h"
#include "app/problems_list.h"
#include "entities/entity_lines.h"
#include "entities/entity_tree_fill.h"
#include "platform/byte_text.h"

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
    const std::vector<entities::KeyValue> pairs = edits->pairsOf(static_cast<std::size_t>(entity));
    const std::int64_t pair = line - first - 1;
    const int shownPair =
        pair >= 0 && pair < static_cast<std::int64_t>(pairs.size()) ? static_cast<int>(pair) : -1;
    editor.selectEntity(entity, shownPair);
    if (shownPair < 0) {
        return;
    }
    // The tree shows the first classname as the entity's label and the other lines beneath it,
    // in an order of its own: the line is found by its text.
    std::string label;
    std::vector<std::string> lines;
    if (!entities::EntityItemTexts(edits->textOf(static_cast<std::size_t>(entity)), label, lines)) {
        return;
    }
    int row = 0;
    bool labelled = false;
    for (int each = 0; each <= shownPair; ++each) {
        const bool isLabel =
            !labelled &&
            entities::lowerAscii(pairs[static_cast<std::size_t>(each)].key) == "classname";
        if (isLabel && each == shownPair) {
            return;  // the label itself: the entity stays chosen
        }
        labelled = labelled || isLabel;
        row += isLabel || each == shownPair ? 0 : 1;
    }
    if (row >= static_cast<int>(lines.size())) {
        return;
    }
    const QString wanted = platform::toDisplay(lines[static_cast<std::size_t>(row)]);
    const QModelIndex item = view->currentIndex();
    QModelIndex lineItem;
    for (int child = 0; item.isValid() && child < model->rowCount(item); ++child) {
        const QModelIndex candidate = model->index(child, 0, item);
        if (candidate.data().toString() == wanted) {
            lineItem = candidate;
            break;
        }
    }
    if (!lineItem.isValid()) {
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

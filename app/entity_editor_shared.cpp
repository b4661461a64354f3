// Several entities chosen together: the keys they share, one value typed for all of them.

#include "app/entity_editor_panel.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>

#include "app/entity_pairs_model.h"
#include "app/entity_tree_ctrl.h"
#include "entities/pair_refusal.h"
#include "platform/byte_text.h"

namespace vantor::app {

using entities::Pair;
using entities::PairRefusal;
using namespace vantor::platform;

// Builds the table for several chosen entities. The first one's pairs are walked in order and a
// key is kept only when each other chosen entity has it too; keys match exactly, by case. With a
// first entity of a=1, b=2, c=3 and a second of b=2, c=4, the table gets b=2 and c=3 with c marked
// mixed, and a is left out. m_chosen must not be empty and the document must be editing, as both
// are used unchecked.
void EntityEditorPanel::showShared() {
    m_shown = -1;
    const entities::EntityEdits& all = *edits();
    std::vector<Pair> shared;
    std::vector<bool> mixed;
    for (const entities::KeyValue& kv : all.pairsOf(static_cast<std::size_t>(m_chosen.front()))) {
        if (std::any_of(shared.begin(), shared.end(),
                        [&](const Pair& pair) { return pair.key == kv.key; })) {
            continue;  // a key twice in one entity: its first pair speaks for it
        }
        bool everywhere = true;
        bool same = true;
        // Stops at the first entity without the key, so same means something only while everywhere
        // is still true.
        for (std::size_t i = 1; i < m_chosen.size() && everywhere; ++i) {
            const std::vector<entities::KeyValue> pairs =
                all.pairsOf(static_cast<std::size_t>(m_chosen[i]));
            const auto found =
                std::find_if(pairs.begin(), pairs.end(),
                             [&](const entities::KeyValue& p) { return p.key == kv.key; });
            everywhere = found != pairs.end();
            // everywhere is tested before found is read, since found is the end iterator when the
            // key is missing.
            same = same && everywhere && found->value == kv.value;
        }
        if (everywhere) {
            shared.push_back({std::string(kv.key), std::string(kv.value)});
            mixed.push_back(!same);
        }
    }
    m_pairs->showShared(std::move(shared), std::move(mixed));
    m_targetedBy->hide();
    enableButtons();
}

// Entities without an item in the tree are skipped; when none has one, the selection stays as it
// was. The first that has one becomes the current item.
void EntityEditorPanel::selectEntities(const std::vector<std::int64_t>& entities) {
    QTreeView* view = m_tree.view();
    if (view == nullptr || entities.empty()) {
        return;
    }
    QItemSelection selection;
    QModelIndex first;
    for (const std::int64_t e : entities) {
        const std::int64_t ordinal = m_document.ordinalOf(e);
        const QModelIndex index =
            ordinal >= 0 ? m_tree.model()->indexOfEntity(static_cast<std::uint32_t>(ordinal))
                         : QModelIndex();
        if (index.isValid()) {
            selection.select(index, index);
            first = first.isValid() ? first : index;
        }
    }
    if (!first.isValid()) {
        return;
    }
    // Blocked until the function returns, so listeners don't react to a half-made selection. The
    // view misses the signals as well, hence the repaint asked for by hand and the direct call of
    // showSelection.
    const QSignalBlocker quiet(view->selectionModel());
    view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    view->selectionModel()->select(selection,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->viewport()->update();
    showSelection();
}

// True means the value was taken or there was nothing to do, not that the step has been made: that
// happens once control is back in the event loop.
bool EntityEditorPanel::editShared(int row, int column, const std::string& bytes) {
    if (column != EntityPairsModel::kValueColumn || row < 0 ||
        row >= static_cast<int>(m_pairs->pairs().size()) || m_chosen.size() < 2) {
        return false;
    }
    const std::string key = m_pairs->pairs()[static_cast<std::size_t>(row)].key;
    // An open mixed cell left empty is no value typed.
    if (m_pairs->isMixed(row) && bytes.empty()) {
        return true;
    }
    if (const PairRefusal refusal = entities::refusalOfPair(key, bytes);
        refusal != PairRefusal::None) {
        setStatus(QString::fromStdString(entities::refusalText(refusal)));
        return false;
    }
    const QString text =
        QStringLiteral("Set %1 on %2 entities").arg(toDisplay(key)).arg(m_chosen.size());
    // The timer's call works on copies, as the selection may have changed by the time it runs.
    // With the panel as its context, the call is dropped if the panel is destroyed first.
    const std::vector<std::int64_t> chosen = m_chosen;
    // The table is in the middle of closing its editor: the step runs right after.
    QTimer::singleShot(0, this, [this, chosen, key, bytes, text] {
        m_document.setValueOfMany(chosen, key, bytes, text);
        setStatus(text + QStringLiteral("."));
    });
    return true;
}

}  // namespace vantor::app

// The editor's links: following one, Back and Forward, the entities that target the one shown
// and the references to it.

#include "app/entity_editor_panel.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QLabel>
#include <QListWidget>
#include <QStringList>
#include <QTableView>
#include <QTreeView>

#include "app/entity_pairs_model.h"
#include "app/entity_tree_ctrl.h"
#include "platform/byte_text.h"

namespace vantor::app {

using namespace vantor::platform;

// Returns true only when the current row's value leads to an entity. A row that should name a
// target but finds none gets a message; any other row without a link fails silently.
bool EntityEditorPanel::followLink() {
    const int row = m_table->currentIndex().row();
    if (row < 0) {
        return false;
    }
    const std::int64_t target = m_pairs->linkOf(row);
    if (target < 0) {
        if (m_pairs->isTargetKey(row)) {
            setStatus(QStringLiteral("No entity has the targetname %1.")
                          .arg(toDisplay(m_pairs->pairs()[static_cast<std::size_t>(row)].value)));
        }
        return false;
    }
    goTo(target);
    return true;
}

// Selects an entity without touching the history, so that goTo and retrace can each keep their own
// record. A place outside the file returns false and changes nothing.
bool EntityEditorPanel::reveal(std::int64_t entity) {
    if (!editing() || entity < 0 || entity >= static_cast<std::int64_t>(edits()->size())) {
        return false;
    }
    // Only an entity with an ordinal in the tree can be hidden by the filter. One without an
    // ordinal leaves the filter alone, and selectEntity shows it in the table only.
    const std::int64_t ordinal = m_document.ordinalOf(entity);
    const bool hidden =
        ordinal >= 0 && m_clearFilter &&
        !m_tree.model()->indexOfEntity(static_cast<std::uint32_t>(ordinal)).isValid();
    if (hidden) {
        // The filter hides it: the filter goes, so that the tree shows what the table shows.
        m_clearFilter();
    }
    selectEntity(entity);
    setStatus(
        hidden
            ? QStringLiteral("Selected %1; the filter was cleared to show it.").arg(nameOf(entity))
            : QStringLiteral("Selected %1.").arg(nameOf(entity)));
    return true;
}

void EntityEditorPanel::goTo(std::int64_t entity) {
    // Read before reveal, which changes m_shown. Going from 4 to 9 puts 4 on the history; going to
    // the entity already shown records nothing. A new jump also empties the forward list.
    const std::int64_t from = m_shown;
    if (reveal(entity) && from >= 0 && from != entity) {
        m_history.push_back(from);
        m_ahead.clear();
        enableButtons();
    }
}

namespace {

// An entity's place in the file after entities came or went before it; -1 when it went.
std::int64_t placeAfter(std::int64_t entity, const EditPlace& change) {
    // Tested first, because the shift below would turn a removed place into that of a neighbour.
    for (const std::int64_t gone : change.removed) {
        if (gone == entity) {
            return -1;
        }
    }
    // The count of removed places below this one is how far it moves down: with 2 and 5 removed, 7
    // becomes 5.
    const auto before = std::lower_bound(change.removed.begin(), change.removed.end(), entity);
    entity -= before - change.removed.begin();
    // The places are those after the step, ascending: each one at or before it moves it on.
    for (const std::int64_t put : change.added) {
        // The comparison uses the place as moved so far, which needs the ascending order: with 3
        // and 5 added, 4 passes 3 and becomes 5, then passes 5 and becomes 6.
        if (put <= entity) {
            ++entity;
        }
    }
    return entity;
}

// Drops entries whose entity went and merges neighbours that become equal. With 6 removed, the
// entries 4, 6, 4 become a single 4, so Back does not stop twice at one entity.
void follow(std::vector<std::int64_t>& entries, const EditPlace& change) {
    std::vector<std::int64_t> kept;
    for (const std::int64_t entry : entries) {
        if (const std::int64_t now = placeAfter(entry, change);
            now >= 0 && (kept.empty() || kept.back() != now)) {
            kept.push_back(now);
        }
    }
    entries = std::move(kept);
}

}  // namespace

void EntityEditorPanel::followHistory(const EditPlace& change) {
    if (change.added.empty() && change.removed.empty()) {
        return;
    }
    follow(m_history, change);
    follow(m_ahead, change);
}

void EntityEditorPanel::goBack() {
    retrace(m_history, m_ahead, QStringLiteral("No link was followed to come back from."));
}

void EntityEditorPanel::goForward() {
    retrace(m_ahead, m_history, QStringLiteral("Nothing to go forward to."));
}

// Back and Forward are the same walk with the two lists swapped. It calls reveal, not goTo, since
// goTo would record the move as a new link and empty the forward list.
void EntityEditorPanel::retrace(std::vector<std::int64_t>& from, std::vector<std::int64_t>& to,
                                const QString& none) {
    if (from.empty()) {
        setStatus(none);
        return;
    }
    const std::int64_t entity = from.back();
    from.pop_back();
    // Pushed before reveal replaces m_shown. With 9 shown and 4 last in the history, Back leaves 9
    // on the forward list and shows 4.
    if (m_shown >= 0) {
        to.push_back(m_shown);
    }
    reveal(entity);
    enableButtons();
}

void EntityEditorPanel::showTargetedBy() {
    const std::vector<EntityDocument::Reference>& by = m_document.targetedBy(m_shown);
    if (by.empty()) {
        m_targetedBy->hide();
        m_targetedBy->clear();
        return;
    }
    // A handful are named; the rest are Find References' to list.
    constexpr std::size_t kNamed = 8;
    QStringList names;
    // The label shows rich text, so names and keys are escaped. The number after # in each link is
    // the entity's place, which the linkActivated handler reads back. Ten references give eight
    // links and "2 more".
    for (std::size_t i = 0; i < by.size() && i < kNamed; ++i) {
        names.push_back(
            QStringLiteral("<a href=\"#%1\">%2</a> (%3)")
                .arg(by[i].entity)
                .arg(nameOf(by[i].entity).toHtmlEscaped(), toDisplay(by[i].key).toHtmlEscaped()));
    }
    if (by.size() > kNamed) {
        names.push_back(QStringLiteral("%1 more").arg(by.size() - kNamed));
    }
    m_targetedBy->setText(QStringLiteral("Targeted by ") + names.join(QStringLiteral(", ")));
    m_targetedBy->show();
}

void EntityEditorPanel::findReferences() {
    // The entity the table shows is the one asked about.
    const std::vector<std::int64_t> selected = selectedEntities();
    const std::int64_t entity = m_shown >= 0 ? m_shown : !selected.empty() ? selected.front() : -1;
    if (!editing() || entity < 0) {
        return;
    }
    const std::string name(edits()->valueOf(static_cast<std::size_t>(entity), "targetname"));
    // Cleared before the name is tested, so results for an earlier entity never stay beside the
    // message about this one.
    m_references->clear();
    if (name.empty()) {
        m_references->hide();
        setStatus(
            QStringLiteral("%1 has no targetname: no entity can name it.").arg(nameOf(entity)));
        return;
    }
    for (const EntityDocument::Reference& reference : m_document.referencesTo(entity)) {
        auto* item = new QListWidgetItem(
            QStringLiteral("%1: %2").arg(nameOf(reference.entity), toDisplay(reference.key)),
            m_references);
        // Holds the place that the list's click handlers pass to goTo.
        item->setData(Qt::UserRole, static_cast<qlonglong>(reference.entity));
    }
    m_references->show();
    setStatus(QStringLiteral("%1 entities name %2 (%3).")
                  .arg(QString::number(m_references->count()), toDisplay(name), nameOf(entity)));
}

}  // namespace vantor::app

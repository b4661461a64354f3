/*
 * Steps for the undo stack that change an entity file's edits: new pairs for one entity, new pairs
 * for several at once, and entities put in or taken out. Each step carries what it needs for both
 * directions and reaches the shared session through a pointer it must lock first, so a step left
 * over after the session is gone does nothing. Undo and redo follow one order: change the edits,
 * set the session's state number, then call changed with the place and a status text.
 */
#include "app/entity_edit_steps.h"

#include <utility>

namespace vantor::app {

// Must be made while the session is still in the state before the change, since that number is
// what undo restores. With state 4 and nextState 7, the step keeps 4 and 7 and leaves nextState at
// 8, so no later step gets the same number.
PairsStep::PairsStep(const std::shared_ptr<EntityEditSession>& session, std::size_t entity,
                     std::vector<entities::Pair> before, std::vector<entities::Pair> after,
                     int pairBefore, int pairAfter, const QString& text)
    : QUndoCommand(text),
      m_session(session),
      m_entity(entity),
      m_before(std::move(before)),
      m_after(std::move(after)),
      m_pairBefore(pairBefore),
      m_pairAfter(pairAfter),
      m_stateBefore(session->state),
      m_stateAfter(session->nextState++) {}

void PairsStep::apply(const std::vector<entities::Pair>& pairs, std::uint64_t state, int pair,
                      const QString& status) {
    // The locked pointer also keeps the session alive until the changed callback returns.
    const std::shared_ptr<EntityEditSession> session = m_session.lock();
    if (!session || m_entity >= session->edits.size()) {
        return;
    }
    // The pairs were checked when the step was made; they pass again.
    (void)session->edits.setPairs(m_entity, pairs);
    // Set before the callback, so a listener that compares states sees the one that fits the
    // edits.
    session->state = state;
    if (session->changed) {
        session->changed({static_cast<std::int64_t>(m_entity), pair, true, status, {}, {}, {}});
    }
}

void PairsStep::undo() {
    apply(m_before, m_stateBefore, m_pairBefore, QStringLiteral("Undid ") + text());
}

void PairsStep::redo() {
    // QUndoStack runs redo() on push, so the first run reports the plain text and only later ones
    // begin with "Redid ".
    apply(m_after, m_stateAfter, m_pairAfter,
          (std::exchange(m_ran, true) ? QStringLiteral("Redid ") : QString()) + text());
}

ManyPairsStep::ManyPairsStep(const std::shared_ptr<EntityEditSession>& session,
                             std::vector<Change> changes, const QString& text)
    : QUndoCommand(text),
      m_session(session),
      m_changes(std::move(changes)),
      m_stateBefore(session->state),
      m_stateAfter(session->nextState++) {}

// Sets all the entities first and reports once, so that listeners never see the change half done.
void ManyPairsStep::apply(bool after, std::uint64_t state, const QString& status) {
    const std::shared_ptr<EntityEditSession> session = m_session.lock();
    if (!session || m_changes.empty()) {
        return;
    }
    // The first change gives the main place, with -1 because no single pair stands for the step.
    // Changes to entities 3, 8 and 12 report 3, with 8 and 12 in others.
    EditPlace place{
        static_cast<std::int64_t>(m_changes.front().entity), -1, true, status, {}, {}, {}};
    for (const Change& change : m_changes) {
        if (change.entity < session->edits.size()) {
            // The pairs were checked when the step was made; they pass again.
            (void)session->edits.setPairs(change.entity, after ? change.after : change.before);
            if (&change != &m_changes.front()) {
                place.others.push_back(static_cast<std::int64_t>(change.entity));
            }
        }
    }
    session->state = state;
    if (session->changed) {
        session->changed(place);
    }
}

void ManyPairsStep::undo() {
    apply(false, m_stateBefore, QStringLiteral("Undid ") + text());
}

void ManyPairsStep::redo() {
    apply(true, m_stateAfter,
          (std::exchange(m_ran, true) ? QStringLiteral("Redid ") : QString()) + text());
}

EntitiesStep::EntitiesStep(const std::shared_ptr<EntityEditSession>& session,
                           std::vector<Placed> placed, bool adds, const QString& text,
                           QUndoCommand* parent)
    : QUndoCommand(text, parent),
      m_session(session),
      m_placed(std::move(placed)),
      m_adds(adds),
      m_stateBefore(session->state),
      m_stateAfter(session->nextState++) {}

// Works front to back, so the places must ascend and count the entities put in earlier. With
// places 2 and 5, filling 2 first moves the later ones up, and 5 is then right.
void EntitiesStep::insert(EntityEditSession& session) {
    for (Placed& placed : m_placed) {
        session.edits.insertEntity(placed.at, placed.slot);
    }
}

void EntitiesStep::remove(EntityEditSession& session) {
    // From the last, so that the places before it still hold.
    for (auto placed = m_placed.rbegin(); placed != m_placed.rend(); ++placed) {
        if (placed->at < session.edits.size()) {
            // The removed slot is kept in the step, which is what insert() later puts back.
            placed->slot = session.edits.removeEntity(placed->at);
        }
    }
}

std::vector<std::int64_t> EntitiesStep::places() const {
    std::vector<std::int64_t> at;
    at.reserve(m_placed.size());
    for (const Placed& placed : m_placed) {
        at.push_back(static_cast<std::int64_t>(placed.at));
    }
    return at;
}

void EntitiesStep::undo() {
    const std::shared_ptr<EntityEditSession> session = m_session.lock();
    if (!session) {
        return;
    }
    // Adding and removing are mirror images, so m_adds alone picks which one undo runs; redo picks
    // the other.
    m_adds ? remove(*session) : insert(*session);
    session->state = m_stateBefore;
    if (session->changed && !m_placed.empty()) {
        const std::size_t at = m_placed.front().at;
        EditPlace place;
        // Once entities are gone, the place named is the one before the first of them: 4 for a
        // first place of 5, -1 for 0. The cast comes before the subtraction because an unsigned 0
        // would wrap.
        place.entity = m_adds ? static_cast<std::int64_t>(at) - 1 : static_cast<std::int64_t>(at);
        place.status = QStringLiteral("Undid ") + text();
        (m_adds ? place.removed : place.added) = places();
        session->changed(place);
    }
}

void EntitiesStep::redo() {
    const std::shared_ptr<EntityEditSession> session = m_session.lock();
    if (!session) {
        return;
    }
    m_adds ? insert(*session) : remove(*session);
    session->state = m_stateAfter;
    // front() needs at least one entry, so an empty step still moves the state but reports
    // nothing.
    if (session->changed && !m_placed.empty()) {
        const std::size_t at = m_placed.front().at;
        EditPlace place;
        place.entity = m_adds ? static_cast<std::int64_t>(at) : static_cast<std::int64_t>(at) - 1;
        place.status = (std::exchange(m_ran, true) ? QStringLiteral("Redid ") : QString()) + text();
        (m_adds ? place.added : place.removed) = places();
        session->changed(place);
    }
}

}  // namespace vantor::app

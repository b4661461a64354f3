#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QUndoCommand>

#include "entities/entity_edits.h"
#include "fileio/file_lock.h"

namespace vantor::app {

// What to show after a step: the entity and, when there is one, the pair.
struct EditPlace {
    std::int64_t entity = -1;
    int pair = -1;
    bool pairsOnly = false;  // only the entity's pairs changed; the others stand as they were
    QString status;          // what was done, for the status line
    // Further entities whose pairs changed in the same step, shown chosen beside entity.
    std::vector<std::int64_t> others;
    // Entities the step put in, at their places after it, and took out, at their places before
    // it; ascending.
    std::vector<std::int64_t> added;
    std::vector<std::int64_t> removed;
};

// The entities of one file while the viewer edits them. Steps hold it weakly: once the viewer
// lets the file go (closed, reloaded), its steps left on the window's stack do nothing.
struct EntityEditSession {
    std::string path;
    entities::EntityEdits edits;
    std::optional<fileio::FileStamp> stamp;  // the file as it was read or last saved
    // Each step's side is a state; the file holds the saved one.
    std::uint64_t state = 0;
    std::uint64_t savedState = 0;
    std::uint64_t nextState = 1;
    // Shows the entities again after a step, at the place it names.
    std::function<void(const EditPlace&)> changed;

    bool unsaved() const { return state != savedState; }
};

// A change of one entity's pairs: a value, a key, a pair added, deleted or moved.
class PairsStep final : public QUndoCommand {
public:
    PairsStep(const std::shared_ptr<EntityEditSession>& session, std::size_t entity,
              std::vector<entities::Pair> before, std::vector<entities::Pair> after, int pairBefore,
              int pairAfter, const QString& text);

    void undo() override;
    void redo() override;

private:
    void apply(const std::vector<entities::Pair>& pairs, std::uint64_t state, int pair,
               const QString& status);

    std::weak_ptr<EntityEditSession> m_session;
    std::size_t m_entity;
    std::vector<entities::Pair> m_before;
    std::vector<entities::Pair> m_after;
    int m_pairBefore;
    int m_pairAfter;
    bool m_ran = false;
    std::uint64_t m_stateBefore;
    std::uint64_t m_stateAfter;
};

// The pairs of several entities changed at once: one value typed for all of them.
class ManyPairsStep final : public QUndoCommand {
public:
    struct Change {
        std::size_t entity;  // ascending
        std::vector<entities::Pair> before;
        std::vector<entities::Pair> after;
    };

    ManyPairsStep(const std::shared_ptr<EntityEditSession>& session, std::vector<Change> changes,
                  const QString& text);

    void undo() override;
    void redo() override;

private:
    void apply(bool after, std::uint64_t state, const QString& status);

    std::weak_ptr<EntityEditSession> m_session;
    std::vector<Change> m_changes;
    bool m_ran = false;
    std::uint64_t m_stateBefore;
    std::uint64_t m_stateAfter;
};

// Entities added (new or duplicated) or deleted, several at once.
class EntitiesStep final : public QUndoCommand {
public:
    struct Placed {
        std::size_t at;  // where it stands while it is there; ascending
        entities::EntityEdits::Slot slot;
    };

    // adds: the slots go in at their places on redo; else the entities at those places go.
    EntitiesStep(const std::shared_ptr<EntityEditSession>& session, std::vector<Placed> placed,
                 bool adds, const QString& text, QUndoCommand* parent = nullptr);

    void undo() override;
    void redo() override;

private:
    void insert(EntityEditSession& session);
    void remove(EntityEditSession& session);
    std::vector<std::int64_t> places() const;

    std::weak_ptr<EntityEditSession> m_session;
    std::vector<Placed> m_placed;
    bool m_adds;
    bool m_ran = false;
    std::uint64_t m_stateBefore;
    std::uint64_t m_stateAfter;
};

}  // namespace vantor::app

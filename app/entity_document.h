#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/entity_edit_steps.h"
#include "app/entity_tree_model.h"
#include "entities/definitions_file.h"
#include "entities/entity_edits.h"
#include "entities/entity_save.h"
#include "fileio/file_lock.h"

class QFileSystemWatcher;
class QTimer;
class QUndoStack;

namespace vantor::app {

// One entity text file while this program edits it: the path, the stamp of what was read or
// last written here, the edits and their steps on the window's one undo stack, the look-ups by
// targetname and the map between entities and the tree's items. The tree, the table and the
// Problems list are views: the document tells them what changed, and every change this program
// makes to the file (a purge from the main window too) goes through it.
class EntityDocument final : public QObject {
    Q_OBJECT

public:
    explicit EntityDocument(QObject* parent = nullptr);
    ~EntityDocument() override;

    // The stack the steps go on; without one the document keeps its own.
    void setUndoStack(QUndoStack* stack);
    QUndoStack& undoStack();

    // Starts reading the file at path for editing on a thread of its own, while the window
    // shows the tree; the next load of that path takes what it read.
    void prefetch(const std::string& path);
    // Reads the file at path for editing. False when it cannot be edited; why says so (empty for
    // a file that could not be read, which the tree says itself).
    bool load(const std::string& path, QString& why);
    // Lets the file go: steps left on the stack do nothing from now on.
    void close();

    bool editing() const { return m_session != nullptr; }
    const std::string& path() const { return m_path; }
    // Null when not editing.
    const entities::EntityEdits* edits() const { return m_session ? &m_session->edits : nullptr; }
    bool unsaved() const { return m_session && m_session->unsaved(); }
    // Whether path names the file being edited, in any spelling.
    bool holds(const std::string& path) const;
    // The stamp the file had when it was read, for telling whether the tree shows the same text.
    std::optional<fileio::FileStamp> stampRead() const {
        return m_session ? m_session->stamp : std::nullopt;
    }

    // Writes the edits by the safe replacement; overwrite writes over another program's change.
    entities::SaveEntitiesResult write(bool overwrite);

    // The first entity whose targetname is name; -1 for none.
    std::int64_t entityNamed(std::string_view name) const;
    struct Reference {
        std::int64_t entity;
        std::string key;
    };
    // The pairs of other keys than targetname whose value is the entity's targetname.
    std::vector<Reference> referencesTo(std::int64_t entity) const;
    // The entities whose link keys (target, killtarget, team) name the entity's targetname.
    const std::vector<Reference>& targetedBy(std::int64_t entity) const;
    // The file's classnames, sorted, for completion (the first few thousand).
    std::vector<std::string> classnames() const;

    // The game's definitions the document's keys are edited by (the ones the Problems list
    // checks against); null for none. They stay when the document opens another file.
    void setDefinitions(std::shared_ptr<const entities::LoadedDefinitions> definitions);
    // The class of that name the definitions know; null without one.
    const entities::ResolvedClass* findClass(std::string_view classname) const;
    // The class of the entity's classname; null without one.
    const entities::ResolvedClass* classOf(std::int64_t entity) const;

    // The tree's entity items, in file order, as the tree was filled from these edits.
    void mapTree(const EntityTreeModel& model, const std::vector<entities::TreeItem>& items);
    // After one entity's lines changed in the tree: names and places read again when needed.
    void entityLinesChanged(EntityTreeModel& model, std::size_t entity);
    // After entities were added after the last one and the tree took them in place: their
    // ordinals in the tree (-1 for one without lines) in order. False when the document's
    // places do not end where they began, and the tree must be mapped anew.
    bool entitiesAppended(EntityTreeModel& model, const std::vector<std::int64_t>& ordinals);
    // After the last entities were taken out and the tree let them go in place: their look-ups
    // go too. False when the document's places do not match, and the tree must be mapped anew.
    bool entitiesRemovedFromEnd(EntityTreeModel& model, std::size_t count);
    std::int64_t ordinalOf(std::int64_t entity) const;
    std::int64_t entityOf(std::int64_t ordinal) const;

    // Steps. Each is pushed on the stack and reported by changed().
    void setPairs(std::int64_t entity, std::vector<entities::Pair> after, int pairBefore,
                  int pairAfter, const QString& text);
    // One key's value set on several entities, as one step.
    void setValueOfMany(const std::vector<std::int64_t>& entities, const std::string& key,
                        const std::string& value, const QString& text);
    void addEntities(std::vector<std::vector<entities::Pair>> added, const QString& text);
    void removeEntities(const std::vector<std::int64_t>& entities, const QString& text);
    // Removes every entity whose classname is classname (as the purge compares it) as one step;
    // the number removed. When there were no unsaved edits, the step and its undo write the file.
    std::int64_t purgeClassname(const std::string& classname);

signals:
    // After a step was taken, undone or redone.
    void changed(const vantor::app::EditPlace& place);
    // After the file was written here.
    void saved(const QString& path);
    // The file changed on disk, not by this program, while it is being edited.
    void changedOnDisk();
    // What a step that wrote the file has to say.
    void said(const QString& text);
    // Other definitions were set.
    void definitionsChanged();
    // A file read for editing is mapped to the tree: edits can be taken.
    void ready();

private:
    void indexNames(EntityTreeModel& model);
    void watch();
    void fileChanged();

    std::string m_path;
    std::shared_ptr<EntityEditSession> m_session;
    QPointer<QUndoStack> m_undoStack;
    QUndoStack* m_ownStack = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_settle = nullptr;
    // The file as this program last read or wrote it, or as last reported changed.
    std::optional<fileio::FileStamp> m_seen;
    // Entities in file order and the tree's entity ordinals; -1 where an entity has no item.
    std::vector<std::int64_t> m_ordinalOfEntity;
    std::vector<std::int64_t> m_entityOfOrdinal;
    // The look-ups by name, made from the edits alone.
    struct Names {
        std::unordered_map<std::string, std::int64_t> targetnames;  // the first entity of each
        // Each entity's targetname, number of pairs and link values (joined) when last read.
        std::vector<std::string> targetnameOf;
        std::vector<std::size_t> pairCountOf;
        std::vector<std::string> linksOf;
        std::unordered_map<std::string, std::vector<Reference>> targetedBy;  // by targetname

        // Sized for entities; the ones added are not named yet.
        void resize(std::size_t entities);
        void name(const entities::EntityEdits& edits, std::size_t entity);
        // Takes one of the last entities out of the look-ups by name.
        void forget(std::size_t entity);
        static Names of(const entities::EntityEdits& edits);
    };
    Names m_names;
    // m_names were made with the edits read, before the tree was mapped.
    bool m_namesRead = false;
    // A file read for editing ahead of load().
    struct Read {
        std::optional<fileio::FileStamp> stamp;  // taken before the read
        bool read = false;
        entities::EntityEdits edits;
        Names names;
        entities::EntityTextError error;
    };
    static Read readForEditing(const std::string& path);
    std::string m_prefetchPath;
    std::future<Read> m_prefetch;
    std::shared_ptr<const entities::LoadedDefinitions> m_definitions;
};

}  // namespace vantor::app

/*
 * Holds one entities file open for editing and keeps its text, its undo steps, its rows in the
 * tree and the file on disk in agreement. load reads the file into a session, mapTree then pairs
 * entities with tree ordinals, and edits go as steps onto the undo stack, which change the
 * session. The name and link indexes follow through entityLinesChanged, entitiesAppended and
 * entitiesRemovedFromEnd, which the owner of the tree calls after the edits have changed. A file
 * stamp kept from the last read or write separates this program's own writes from changes made
 * elsewhere.
 */
#include "app/entity_document.h"

#include <algorithm>
#include <set>
#include <utility>

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>

#include "app/entity_pairs_model.h"
#include "app/export_stamps.h"
#include "entities/ascii_case.h"
#include "entities/entity_lines.h"
#include "entities/entity_model.h"
#include "entities/key_roles.h"
#include "fileio/file_identity.h"

namespace vantor::app {

namespace {

// Several writes of one change on disk are taken as one.
constexpr int kSettleMs = 100;
// Completion needs no more than this many classnames.
constexpr std::size_t kClassnameLimit = 4096;

}  // namespace

EntityDocument::EntityDocument(QObject* parent) : QObject(parent), m_settle(new QTimer(this)) {
    // Each start of a running timer begins the wait again, so fileChanged runs 100 ms after the
    // last notice of a burst.
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    QObject::connect(m_settle, &QTimer::timeout, this, [this] { fileChanged(); });
}

// Undo steps may still share the session; close detaches it from this object before the object
// goes.
EntityDocument::~EntityDocument() {
    close();
}

void EntityDocument::setUndoStack(QUndoStack* stack) {
    m_undoStack = stack;
}

// A stack of its own is made only when no outside stack was set or that stack has been destroyed,
// and it is then used again for later calls.
QUndoStack& EntityDocument::undoStack() {
    if (m_undoStack.isNull()) {
        if (m_ownStack == nullptr) {
            m_ownStack = new QUndoStack(this);
        }
        m_undoStack = m_ownStack;
    }
    return *m_undoStack;
}

// Runs on another thread when called from prefetch, so it touches no member of a document; all it
// finds goes back in the result. The names are indexed here too, which spares the first mapping
// that work.
EntityDocument::Read EntityDocument::readForEditing(const std::string& path) {
    Read read;
    // The stamp comes first: a change between it and the read shows as a change at the save.
    read.stamp = fileio::stampOf(path);
    entities::EntityText text;
    read.read = entities::readEntityTextFile(path, text, read.error);
    if (read.read) {
        read.edits = entities::EntityEdits(std::move(text));
        read.names = Names::of(read.edits);
    }
    return read;
}

// One read ahead at a time: an earlier one is waited for before its path and result are replaced.
void EntityDocument::prefetch(const std::string& path) {
    if (m_prefetch.valid()) {
        m_prefetch.wait();
    }
    m_prefetchPath = path;
    m_prefetch = std::async(std::launch::async, [path] { return readForEditing(path); });
}

// On false there is no session and nothing can be edited, but the path is kept and watched, so
// that a repair of the file is noticed. why then holds the reason, or stays empty when the file
// could not be read at all.
bool EntityDocument::load(const std::string& path, QString& why) {
    close();
    m_path = path;
    auto session = std::make_shared<EntityEditSession>();
    session->path = path;
    std::optional<Read> ahead;
    if (m_prefetch.valid()) {
        // get empties the future, so a read ahead serves one load at most, whether it fits or not.
        // It must have a stamp, since two missing stamps would compare equal and prove nothing
        // about the file.
        Read fetched = m_prefetch.get();
        // Another file's, or one changed since: read as it is now.
        if (m_prefetchPath == path && fetched.stamp && fetched.stamp == fileio::stampOf(path)) {
            ahead = std::move(fetched);
        }
    }
    Read read = ahead ? std::move(*ahead) : readForEditing(path);
    session->stamp = read.stamp;
    // From here on fileChanged reports only a stamp that differs from this one.
    m_seen = session->stamp;
    const entities::EntityTextError& error = read.error;
    why.clear();
    if (!read.read) {
        switch (error.kind) {
            case entities::EntityTextError::Kind::Unreadable:
                break;
            case entities::EntityTextError::Kind::Grammar:
                why = QString::fromStdString("Shown only up to line " + std::to_string(error.line) +
                                             ", which breaks the grammar (" + error.message +
                                             "): fix the file to edit it "
                                             "here.");
                break;
            case entities::EntityTextError::Kind::ZeroByte:
                why = QString::fromStdString("Line " + std::to_string(error.line) +
                                             " holds a zero byte: fix the file to edit it here.");
                break;
            case entities::EntityTextError::Kind::TooLarge:
                why = QStringLiteral("The file is too large to edit here.");
                break;
        }
        watch();
        return false;
    }
    session->edits = std::move(read.edits);
    m_names = std::move(read.names);
    // Tells indexNames that the names already match the text, so that its first run need not build
    // them again.
    m_namesRead = true;
    // The callback holds a bare pointer to this document; close has to clear it, because steps on
    // the undo stack share the session.
    session->changed = [this](const EditPlace& place) { emit changed(place); };
    m_session = std::move(session);
    watch();
    return true;
}

// Lets go of the session and of everything derived from it. m_path stays, so holds still answers
// for the file last loaded.
void EntityDocument::close() {
    if (m_session) {
        m_session->changed = nullptr;
    }
    m_session.reset();
    // A notice still waiting to settle would otherwise be judged against the next file loaded.
    m_settle->stop();
    if (m_watcher != nullptr) {
        // A change told by it may be on its way in: it goes once that is done.
        m_watcher->disconnect();
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }
    m_ordinalOfEntity.clear();
    m_entityOfOrdinal.clear();
    m_names = {};
    m_namesRead = false;
}

// Equal text answers without touching the disk; isSameFile settles two spellings of one file.
bool EntityDocument::holds(const std::string& path) const {
    return !m_path.empty() && (path == m_path || fileio::isSameFile(path, m_path));
}

void EntityDocument::watch() {
    if (m_path.empty()) {
        return;
    }
    m_watcher = new QFileSystemWatcher(this);
    // The folder too: a file replaced by a rename is a new file, which the file's watch misses.
    const QString file = QString::fromLocal8Bit(m_path);
    m_watcher->addPath(file);
    m_watcher->addPath(QFileInfo(file).absolutePath());
    // The timer is both context and target of the connections, so a burst from the file and its
    // folder together ends in one timeout.
    QTimer* settle = m_settle;
    const auto soon = [settle] { settle->start(); };
    QObject::connect(m_watcher, &QFileSystemWatcher::fileChanged, m_settle, soon);
    QObject::connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, soon);
}

void EntityDocument::fileChanged() {
    if (m_watcher == nullptr) {
        return;
    }
    const QString file = QString::fromLocal8Bit(m_path);
    // The watcher drops a file that was removed or replaced. Adding it again follows the new one;
    // while the file is absent this has no effect, and the folder's watch gives the next chance.
    if (!m_watcher->files().contains(file)) {
        m_watcher->addPath(file);
    }
    // The folder's watch also fires for its other files; those notices end at the comparison below
    // because this file's stamp is unchanged.
    const std::optional<fileio::FileStamp> now = fileio::stampOf(m_path);
    // What this program read or wrote last is no news, nor is a change already told.
    if (now == m_seen) {
        return;
    }
    // Recorded before the signal, so the same change is not told twice, even if a slot brings the
    // event loop round again.
    m_seen = now;
    emit changedOnDisk();
}

// The stamp of the last read or write goes along with the text, so that the save can tell whether
// the file has changed since. Without a session nothing is written and the result is a default
// one.
entities::SaveEntitiesResult EntityDocument::write(bool overwrite) {
    if (!m_session) {
        return {};
    }
    const entities::SaveEntitiesResult result =
        entities::SaveEntityFile(m_path, m_session->edits.text(), m_session->stamp, overwrite);
    // A replaced file counts as written even when the outcome is not Saved: the disk holds the new
    // text, and keeping the old stamp would make this program's own write look like a change from
    // outside.
    const bool written =
        result.outcome == entities::SaveEntitiesResult::Outcome::Saved || result.replaced;
    if (written) {
        m_session->stamp = result.stamp ? result.stamp : fileio::stampOf(m_path);
        m_seen = m_session->stamp;
        // The current state becomes the saved one before the signal below, so slots already see
        // the document as saved.
        m_session->savedState = m_session->state;
        // The next Extract knows the file as this program wrote it.
        rememberSave(m_path);
        emit saved(QString::fromLocal8Bit(m_path));
    }
    return result;
}

// Where several entities share the name this is the first of them; -1 when none has it.
std::int64_t EntityDocument::entityNamed(std::string_view name) const {
    const auto found = m_names.targetnames.find(std::string(name));
    return found == m_names.targetnames.end() ? -1 : found->second;
}

// Walks every pair of the current text, so it costs a pass over the whole file. Any key but
// targetname counts when its value equals the name, an entity's reference to itself included.
// targetedBy is the quick counterpart: it reads the index and knows link keys only.
std::vector<EntityDocument::Reference> EntityDocument::referencesTo(std::int64_t entity) const {
    std::vector<Reference> found;
    if (!m_session || entity < 0 || entity >= static_cast<std::int64_t>(m_session->edits.size())) {
        return found;
    }
    const entities::EntityEdits& edits = m_session->edits;
    const std::string_view name = edits.valueOf(static_cast<std::size_t>(entity), "targetname");
    if (name.empty()) {
        return found;
    }
    for (std::size_t e = 0; e < edits.size(); ++e) {
        for (const entities::KeyValue& kv : edits.pairsOf(e)) {
            if (kv.value == name && entities::lowerAscii(kv.key) != "targetname") {
                found.push_back({static_cast<std::int64_t>(e), std::string(kv.key)});
            }
        }
    }
    return found;
}

namespace {

// An entity's link values, each ended by a zero byte, which no value holds.
std::string linkValuesOf(const entities::EntityEdits& edits, std::size_t entity) {
    // One string holds all links, so a change in any of them shows in a single comparison, and
    // Names::forget can still read them once the entity is gone.
    std::string links;
    for (const entities::KeyValue& kv : edits.pairsOf(entity)) {
        if (!kv.value.empty() && entities::isLinkKey(kv.key)) {
            links.append(kv.key).append(1, '\0').append(kv.value).append(1, '\0');
        }
    }
    return links;
}

}  // namespace

// The reference points into the index, so it must not be kept across an edit that updates or
// rebuilds the names. The shared empty list stands for a bad index, an entity without a name and a
// name nothing links to.
const std::vector<EntityDocument::Reference>& EntityDocument::targetedBy(
    std::int64_t entity) const {
    static const std::vector<Reference> none;
    if (!m_session || entity < 0 ||
        entity >= static_cast<std::int64_t>(m_names.targetnameOf.size())) {
        return none;
    }
    const std::string& name = m_names.targetnameOf[static_cast<std::size_t>(entity)];
    const auto found = name.empty() ? m_names.targetedBy.end() : m_names.targetedBy.find(name);
    return found == m_names.targetedBy.end() ? none : found->second;
}

std::vector<std::string> EntityDocument::classnames() const {
    // The set sorts the names and drops duplicates, so the limit counts different classnames,
    // taken in the order of the file.
    std::set<std::string> names;
    if (m_session) {
        const entities::EntityEdits& edits = m_session->edits;
        for (std::size_t e = 0; e < edits.size() && names.size() < kClassnameLimit; ++e) {
            if (const std::string_view name = edits.valueOf(e, "classname"); !name.empty()) {
                names.emplace(name);
            }
        }
    }
    return {names.begin(), names.end()};
}

void EntityDocument::setDefinitions(
    std::shared_ptr<const entities::LoadedDefinitions> definitions) {
    m_definitions = std::move(definitions);
    emit definitionsChanged();
}

// nullptr also while no definitions are set or when the classname is empty, so callers need one
// test for all these cases.
const entities::ResolvedClass* EntityDocument::findClass(std::string_view classname) const {
    return m_definitions && !classname.empty() ? m_definitions->definitions.find(classname)
                                               : nullptr;
}

const entities::ResolvedClass* EntityDocument::classOf(std::int64_t entity) const {
    if (!m_session || entity < 0 || entity >= static_cast<std::int64_t>(m_session->edits.size())) {
        return nullptr;
    }
    return findClass(m_session->edits.valueOf(static_cast<std::size_t>(entity), "classname"));
}

// Relies on items standing in the order of the entities. With pair counts 3, 0, 2 and items A, B,
// entity 0 gets A, entity 1 stays at -1 and entity 2 gets B. Both directions are filled together,
// and -1 means no counterpart.
void EntityDocument::mapTree(const EntityTreeModel& model,
                             const std::vector<entities::TreeItem>& items) {
    if (!m_session) {
        return;
    }
    const entities::EntityEdits& edits = m_session->edits;
    const EntityIndex& index = model.entityIndex();
    m_ordinalOfEntity.assign(edits.size(), -1);
    m_entityOfOrdinal.assign(index.entityTotal(), -1);
    std::size_t next = 0;
    for (std::size_t e = 0; e < edits.size(); ++e) {
        if (edits.pairCount(e) == 0) {
            continue;  // the tree leaves out an entity without lines
        }
        if (next < items.size()) {
            const std::int64_t ordinal = index.ordinalOfItem(items[next++]);
            m_ordinalOfEntity[e] = ordinal;
            if (ordinal >= 0) {
                m_entityOfOrdinal[static_cast<std::size_t>(ordinal)] = static_cast<std::int64_t>(e);
            }
        }
    }
    // The entity numbers and lines are written into the model, hence the cast; this needs the
    // mapping above to be complete.
    indexNames(const_cast<EntityTreeModel&>(model));
}

// Compares the entity with what was recorded for it at the last indexing. The links count as well,
// since targetedBy is built from them. A new value under an ordinary key changes none of the three
// and costs no indexing; a different pair count moves the first lines of the entities behind it.
void EntityDocument::entityLinesChanged(EntityTreeModel& model, std::size_t entity) {
    if (!m_session || entity >= m_names.targetnameOf.size()) {
        return;
    }
    const entities::EntityEdits& edits = m_session->edits;
    // Names and places change only when the entity's name or its number of lines did.
    if (edits.valueOf(entity, "targetname") != m_names.targetnameOf[entity] ||
        edits.pairCount(entity) != m_names.pairCountOf[entity] ||
        linkValuesOf(edits, entity) != m_names.linksOf[entity]) {
        indexNames(model);
    }
}

// The three lists run parallel, one slot for each entity, and have to change size together.
void EntityDocument::Names::resize(std::size_t entities) {
    targetnameOf.resize(entities);
    pairCountOf.resize(entities);
    linksOf.resize(entities);
}

// Needs the slot of e to exist already, and entities to come in ascending order, since emplace
// keeps the entity that was entered first under a name.
void EntityDocument::Names::name(const entities::EntityEdits& edits, std::size_t e) {
    pairCountOf[e] = edits.pairCount(e);
    linksOf[e] = linkValuesOf(edits, e);
    // For "target" and "door1", each followed by its zero byte, keyEnd is 6 and valueEnd 12; the
    // next link would begin at 13, which here is the end.
    for (std::size_t at = 0; at < linksOf[e].size();) {
        const std::size_t keyEnd = linksOf[e].find('\0', at);
        const std::size_t valueEnd = linksOf[e].find('\0', keyEnd + 1);
        targetedBy[linksOf[e].substr(keyEnd + 1, valueEnd - keyEnd - 1)].push_back(
            {static_cast<std::int64_t>(e), linksOf[e].substr(at, keyEnd - at)});
        at = valueEnd + 1;
    }
    if (const std::string_view found = edits.valueOf(e, "targetname"); !found.empty()) {
        targetnameOf[e] = found;
        // The first of a name is the one links lead to; later ones come after it.
        targetnames.emplace(std::string(found), static_cast<std::int64_t>(e));
    }
}

// Works from the recorded strings, because the edits no longer hold the entity. The name is
// dropped only if it leads to this very entity; where a duplicate goes, the first holder keeps it.
void EntityDocument::Names::forget(std::size_t e) {
    const auto entity = static_cast<std::int64_t>(e);
    if (const auto named = targetnames.find(targetnameOf[e]);
        named != targetnames.end() && named->second == entity) {
        // The last entities go: no later one has the name.
        targetnames.erase(named);
    }
    for (std::size_t at = 0; at < linksOf[e].size();) {
        const std::size_t keyEnd = linksOf[e].find('\0', at);
        const std::size_t valueEnd = linksOf[e].find('\0', keyEnd + 1);
        const auto by = targetedBy.find(linksOf[e].substr(keyEnd + 1, valueEnd - keyEnd - 1));
        // Two links of one entity to the same name are both erased in the first round, perhaps
        // with the whole entry, so the second round may find nothing.
        if (by != targetedBy.end()) {
            std::erase_if(by->second, [&](const Reference& r) { return r.entity == entity; });
            if (by->second.empty()) {
                targetedBy.erase(by);
            }
        }
        at = valueEnd + 1;
    }
}

EntityDocument::Names EntityDocument::Names::of(const entities::EntityEdits& edits) {
    Names names;
    names.resize(edits.size());
    for (std::size_t e = 0; e < edits.size(); ++e) {
        names.name(edits, e);
    }
    return names;
}

// Extends the mapping without going through all entities again. The edits must already hold the
// new ones: with 10 mapped and 2 ordinals they have to number 12. On false nothing has been
// changed, and the mapping does not cover the new entities.
bool EntityDocument::entitiesAppended(EntityTreeModel& model,
                                      const std::vector<std::int64_t>& ordinals) {
    if (!m_session) {
        return false;
    }
    const entities::EntityEdits& edits = m_session->edits;
    const std::size_t first = m_ordinalOfEntity.size();
    if (first + ordinals.size() != edits.size() || m_names.targetnameOf.size() != first) {
        return false;
    }
    m_names.resize(edits.size());
    // Fetched once for the whole batch, after the edits have grown, so the lines are those of the
    // new text.
    const std::vector<std::int64_t> lines = edits.firstLines();
    for (std::size_t i = 0; i < ordinals.size(); ++i) {
        const std::size_t e = first + i;
        const std::int64_t ordinal = ordinals[i];
        m_ordinalOfEntity.push_back(ordinal);
        if (ordinal >= 0) {
            const auto at = static_cast<std::size_t>(ordinal);
            // Ordinals may lie beyond the table's end; slots skipped on the way get -1, no entity.
            if (m_entityOfOrdinal.size() <= at) {
                m_entityOfOrdinal.resize(at + 1, -1);
            }
            m_entityOfOrdinal[at] = static_cast<std::int64_t>(e);
            model.setPlace(static_cast<std::uint32_t>(ordinal),
                           {static_cast<std::int64_t>(e) + 1, lines[e]});
        }
        m_names.name(edits, e);
    }
    return true;
}

// Counterpart of entitiesAppended, called when the edits are already shorter: with 12 mapped and a
// count of 2 they must number 10. It fits removals from the end alone, as entities further up keep
// their index. On false nothing has been changed.
bool EntityDocument::entitiesRemovedFromEnd(EntityTreeModel& model, std::size_t count) {
    if (!m_session) {
        return false;
    }
    const std::size_t first = m_session->edits.size();
    if (m_ordinalOfEntity.size() != first + count || m_names.targetnameOf.size() != first + count) {
        return false;
    }
    for (std::size_t e = first; e < first + count; ++e) {
        if (const std::int64_t ordinal = m_ordinalOfEntity[e]; ordinal >= 0) {
            // The ordinal keeps its slot, so the others do not move; it merely leads to no entity
            // any more.
            m_entityOfOrdinal[static_cast<std::size_t>(ordinal)] = -1;
            model.setPlace(static_cast<std::uint32_t>(ordinal), {});
        }
        m_names.forget(e);
    }
    // Shrinking comes last, since forget reads the recorded name and links of the entities that
    // go.
    m_ordinalOfEntity.resize(first);
    m_names.resize(first);
    return true;
}

// Brings the names and the model's places up to date for the whole file. It needs a session and a
// filled m_entityOfOrdinal; ordinals without an entity get a default place.
void EntityDocument::indexNames(EntityTreeModel& model) {
    const entities::EntityEdits& edits = m_session->edits;
    // The names read with the file stand for its first mapping.
    const bool first = std::exchange(m_namesRead, false);
    if (!first) {
        m_names = Names::of(edits);
    }
    const std::vector<std::int64_t> lines = edits.firstLines();
    std::vector<EntityTreeModel::Place> places(m_entityOfOrdinal.size());
    for (std::size_t ordinal = 0; ordinal < places.size(); ++ordinal) {
        const std::int64_t e = m_entityOfOrdinal[ordinal];
        if (e >= 0) {
            // Entities are numbered from 1 in the model, from 0 here.
            places[ordinal] = {e + 1, lines[static_cast<std::size_t>(e)]};
        }
    }
    model.setPlaces(std::move(places));
    // Sent for the first mapping after a load, once names and places are both in place.
    if (first) {
        emit ready();
    }
}

// Answers -1 for an index out of range as well as for an entity without a row, so callers may pass
// on a -1 they were given.
std::int64_t EntityDocument::ordinalOf(std::int64_t entity) const {
    return entity >= 0 && entity < static_cast<std::int64_t>(m_ordinalOfEntity.size())
               ? m_ordinalOfEntity[static_cast<std::size_t>(entity)]
               : -1;
}

std::int64_t EntityDocument::entityOf(std::int64_t ordinal) const {
    return ordinal >= 0 && ordinal < static_cast<std::int64_t>(m_entityOfOrdinal.size())
               ? m_entityOfOrdinal[static_cast<std::size_t>(ordinal)]
               : -1;
}

// Changes nothing itself: push runs the step's redo at once, and that makes the edit. Equal pairs
// are turned away first, so that no empty step lands on the stack.
void EntityDocument::setPairs(std::int64_t entity, std::vector<entities::Pair> after,
                              int pairBefore, int pairAfter, const QString& text) {
    if (!m_session || entity < 0 || entity >= static_cast<std::int64_t>(m_session->edits.size())) {
        return;
    }
    std::vector<entities::Pair> before =
        m_session->edits.copyPairsOf(static_cast<std::size_t>(entity));
    if (before == after) {
        return;
    }
    undoStack().push(new PairsStep(m_session, static_cast<std::size_t>(entity), std::move(before),
                                   std::move(after), pairBefore, pairAfter, text));
}

void EntityDocument::setValueOfMany(const std::vector<std::int64_t>& entities,
                                    const std::string& key, const std::string& value,
                                    const QString& text) {
    if (!m_session) {
        return;
    }
    std::vector<ManyPairsStep::Change> changes;
    for (const std::int64_t e : entities) {
        if (e < 0 || e >= static_cast<std::int64_t>(m_session->edits.size())) {
            continue;
        }
        const auto entity = static_cast<std::size_t>(e);
        std::vector<entities::Pair> after = m_session->edits.copyPairsOf(entity);
        const auto pair = std::find_if(after.begin(), after.end(),
                                       [&](const entities::Pair& p) { return p.key == key; });
        // An entity without the key is skipped and not given it; one that already has the value
        // needs no change. If a key occurs twice, its first pair is the one set.
        if (pair == after.end() || pair->value == value) {
            continue;
        }
        pair->value = value;
        changes.push_back({entity, m_session->edits.copyPairsOf(entity), std::move(after)});
    }
    if (!changes.empty()) {
        // One step for all entities, so a single undo takes the whole change back.
        undoStack().push(new ManyPairsStep(m_session, std::move(changes), text));
    }
}

void EntityDocument::addEntities(std::vector<std::vector<entities::Pair>> added,
                                 const QString& text) {
    if (!m_session || added.empty()) {
        return;
    }
    std::vector<EntitiesStep::Placed> placed;
    std::size_t at = m_session->edits.size();
    for (std::vector<entities::Pair>& pairs : added) {
        // New entities go to the end: with 10 present, two added ones are placed at 10 and 11.
        placed.push_back({at++, entities::EntityEdits::newEntity(std::move(pairs))});
    }
    undoStack().push(new EntitiesStep(m_session, std::move(placed), true, text));
}

// The indexes must belong to existing entities; they are not checked here, and the step gets
// positions only.
void EntityDocument::removeEntities(const std::vector<std::int64_t>& entities,
                                    const QString& text) {
    if (!m_session || entities.empty()) {
        return;
    }
    std::vector<EntitiesStep::Placed> placed;
    for (const std::int64_t e : entities) {
        placed.push_back({static_cast<std::size_t>(e), {}});
    }
    undoStack().push(new EntitiesStep(m_session, std::move(placed), false, text));
}

namespace {

// A purge of the document's entities. When the file held what the document held, the purge and
// its undo write it, as a purge of the file does; otherwise they join the unsaved edits.
class DocumentPurgeStep final : public QUndoCommand {
public:
    DocumentPurgeStep(EntityDocument& document, bool writes, const QString& text)
        : QUndoCommand(text), m_document(&document), m_writes(writes) {}

    // The base call undoes the child step first; writing comes after it, so that the file receives
    // the resulting text. redo keeps the same order.
    void undo() override {
        QUndoCommand::undo();
        write();
    }
    void redo() override {
        QUndoCommand::redo();
        write();
    }

private:
    void write() {
        // The step can outlast the document or its session, hence the tests. write(false) does not
        // ask to overwrite a file changed elsewhere, and the outcome is announced either way.
        if (m_writes && m_document && m_document->editing() && m_document->unsaved()) {
            const entities::SaveEntitiesResult result = m_document->write(false);
            emit m_document->said(
                QString::fromStdString(entities::saveEntitiesText(result, m_document->path())));
        }
    }

    QPointer<EntityDocument> m_document;
    bool m_writes;
};

}  // namespace

// classname must come in lower case: "light" finds "Light" and "LIGHT", while "Light" finds
// nothing. Returns the number of entities purged; with 0 no step is made.
std::int64_t EntityDocument::purgeClassname(const std::string& classname) {
    if (!m_session || classname.empty()) {
        return 0;
    }
    const entities::EntityEdits& edits = m_session->edits;
    // As the purge of the file compares: the lower-cased value of the classname key.
    std::vector<EntitiesStep::Placed> placed;
    for (std::size_t e = 0; e < edits.size(); ++e) {
        const std::string_view name = edits.valueOf(e, "classname");
        if (!name.empty() && entities::lowerAscii(name) == classname) {
            placed.push_back({e, {}});
        }
    }
    // Counted now, because the list is moved into the step below.
    const auto purged = static_cast<std::int64_t>(placed.size());
    if (placed.empty()) {
        return 0;
    }
    const QString text = QStringLiteral("Purge %1").arg(QString::fromStdString(classname));
    // Whether the step writes is settled here, before the purge makes the document differ from the
    // file.
    auto* step = new DocumentPurgeStep(*this, !unsaved(), text);
    // Passing step as parent makes it the owner of this one, so the parent alone is pushed and its
    // undo and redo carry the removal along.
    new EntitiesStep(m_session, std::move(placed), false, text, step);
    undoStack().push(step);
    return purged;
}

}  // namespace vantor::app

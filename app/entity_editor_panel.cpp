/*
 * Edits the entities of one file beside a tree that shows them. open() fills the tree straight
 * from the file and leaves it to loadForEditing() to build the edit session. From then on changes
 * are pushed as undo steps, whose redo and undo call the session's changed callback, and refill()
 * brings tree, look-ups and pair table up to date. The tree numbers entities by ordinal, the
 * session by index in the file, so m_ordinalOfEntity and m_entityOfOrdinal must be rebuilt
 * whenever the tree is filled anew. save() writes the session's text and marks its state as saved.
 */
#include "app/entity_editor_panel.h"

#include <algorithm>
#include <set>

#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStringListModel>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>
#include <QVBoxLayout>

#include "app/entity_pairs_model.h"
#include "app/entity_tree_ctrl.h"
#include "app/first_paint_watch.h"
#include "app/pair_field_delegate.h"
#include "entities/entity_lines.h"
#include "entities/entity_model.h"
#include "entities/entity_save.h"
#include "entities/entity_tree_fill.h"
#include "entities/pair_refusal.h"
#include "fileio/byte_source.h"
#include "platform/byte_text.h"
#include "platform/desktop.h"

namespace vantor::app {

using entities::Pair;
using entities::PairRefusal;
using namespace vantor::platform;

namespace {

constexpr const char* kSaveCaption = "Save Entities";
// The editor reads its file after the tree's first paint, or after this long at the latest.
constexpr int kLoadAtLatestMs = 200;

// The table's keys: Ctrl+Enter follows a link, Delete deletes the selected pairs.
class PairTableKeys final : public QObject {
public:
    PairTableKeys(EntityEditorPanel& panel, QObject* parent) : QObject(parent), m_panel(panel) {}

protected:
    // Returning true keeps the key from the table, which would otherwise handle it as well; false
    // lets it through.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::ControlModifier) {
            m_panel.followLink();
            return true;
        }
        // Keys typed into an open cell go to its field, not here.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            m_panel.deletePairs();
            return true;
        }
        return false;
    }

private:
    EntityEditorPanel& m_panel;
};

QPushButton* button(const char* text, const char* name, QWidget* parent) {
    auto* made = new QPushButton(QString::fromUtf8(text), parent);
    made->setObjectName(QString::fromUtf8(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would click one
    // of them; the classname field has its own use for Enter.
    made->setAutoDefault(false);
    return made;
}

}  // namespace

// The tree is kept by reference and has to outlive the panel. Its view should exist by now:
// buildWidgets() connects the selection signals once and skips them when there is no view.
EntityEditorPanel::EntityEditorPanel(CEntityTreeCtrl& tree, QWidget* parent)
    : QWidget(parent), m_tree(tree) {
    buildWidgets();
}

EntityEditorPanel::~EntityEditorPanel() {
    // Needed because the session's callback captures this panel; close() clears it.
    close();
}

void EntityEditorPanel::buildWidgets() {
    m_pairs = new EntityPairsModel(this);
    // The look-up happens at call time, so links follow m_targetnames as soon as it is refilled.
    // -1 means that no entity carries the name.
    m_pairs->setLinks([this](std::string_view value) -> std::int64_t {
        const auto found = m_targetnames.find(std::string(value));
        return found == m_targetnames.end() ? -1 : found->second;
    });
    m_pairs->setEditHandler([this](int row, int column, const std::string& bytes) {
        return editPair(row, column, bytes);
    });
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("entityPairs"));
    m_table->setModel(m_pairs);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Double click is left out of the triggers because the handler connected below decides whether
    // it follows a link or opens the cell.
    m_table->setEditTriggers(QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setItemDelegate(
        new PairDelegate([this](const QString& text) { setStatus(text); }, m_table));
    m_table->installEventFilter(new PairTableKeys(*this, m_table));
    QObject::connect(m_table, &QAbstractItemView::doubleClicked, this,
                     [this](const QModelIndex& index) {
                         // A link is followed; any other cell opens for typing.
                         if (index.column() == EntityPairsModel::kValueColumn &&
                             m_pairs->linkOf(index.row()) >= 0) {
                             followLink();
                         } else if (editing()) {
                             m_table->edit(index);
                         }
                     });

    auto* addPairButton = button("Add Pair", "addPair", this);
    auto* deletePairButton = button("Delete Pairs", "deletePairs", this);
    auto* upButton = button("Move Up", "movePairUp", this);
    auto* downButton = button("Move Down", "movePairDown", this);
    m_pairButtons = {addPairButton, deletePairButton, upButton, downButton};
    QObject::connect(addPairButton, &QPushButton::clicked, this, [this] { addPair(); });
    QObject::connect(deletePairButton, &QPushButton::clicked, this, [this] { deletePairs(); });
    QObject::connect(upButton, &QPushButton::clicked, this, [this] { movePair(-1); });
    QObject::connect(downButton, &QPushButton::clicked, this, [this] { movePair(1); });

    m_classname = new QLineEdit(this);
    m_classname->setObjectName(QStringLiteral("newClassname"));
    m_classname->setPlaceholderText(QStringLiteral("classname of a new entity"));
    m_classnames = new QStringListModel(this);
    // The completer reads m_classnames, which indexLinksAndPlaces() refills with the classnames
    // found in the file.
    m_classname->setCompleter(new QCompleter(m_classnames, m_classname));
    m_addEntity = button("Add Entity", "addEntity", this);
    QObject::connect(m_addEntity, &QPushButton::clicked, this,
                     [this] { addEntity(fromDisplay(m_classname->text())); });
    QObject::connect(m_classname, &QLineEdit::returnPressed, this,
                     [this] { addEntity(fromDisplay(m_classname->text())); });
    auto* duplicate = button("Duplicate", "duplicateEntities", this);
    auto* remove = button("Delete Entities", "deleteEntities", this);
    auto* references = button("Find References", "findReferences", this);
    m_entityButtons = {duplicate, remove, references};
    QObject::connect(duplicate, &QPushButton::clicked, this, [this] { duplicateEntities(); });
    QObject::connect(remove, &QPushButton::clicked, this, [this] { deleteEntities(); });
    QObject::connect(references, &QPushButton::clicked, this, [this] { findReferences(); });
    m_save = button("Save", "saveEntities", this);
    m_save->setToolTip(QStringLiteral("Save the edited entities (Ctrl+S)"));
    QObject::connect(m_save, &QPushButton::clicked, this, [this] { save(); });

    m_references = new QListWidget(this);
    m_references->setObjectName(QStringLiteral("entityReferences"));
    m_references->hide();
    // Items carry the entity's index in Qt::UserRole, put there by findReferences(). Depending on
    // the desktop's style one click can raise both itemClicked and itemActivated; the second call
    // then selects the same entity again.
    QObject::connect(
        m_references, &QListWidget::itemActivated, this,
        [this](QListWidgetItem* item) { selectEntity(item->data(Qt::UserRole).toLongLong()); });
    QObject::connect(m_references, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        selectEntity(item->data(Qt::UserRole).toLongLong());
    });

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("editorStatus"));
    m_status->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table, 3);
    auto* pairRow = new QHBoxLayout;
    for (QPushButton* each : m_pairButtons) {
        pairRow->addWidget(each);
    }
    layout->addLayout(pairRow);
    auto* entityRow = new QGridLayout;
    entityRow->addWidget(m_classname, 0, 0, 1, 2);
    entityRow->addWidget(m_addEntity, 0, 2);
    entityRow->addWidget(duplicate, 1, 0);
    entityRow->addWidget(remove, 1, 1);
    entityRow->addWidget(references, 1, 2);
    layout->addLayout(entityRow);
    layout->addWidget(m_references, 1);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(m_status, 1);
    saveRow->addWidget(m_save, 0, Qt::AlignBottom);
    layout->addLayout(saveRow);

    if (QTreeView* view = m_tree.view()) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The current row decides which pairs are shown, the selection which entity buttons work.
        // Both signals come from the view's present selection model. QTreeView::setModel()
        // installs a new one, so the model must be set before the panel is built and stay in
        // place.
        QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                         [this] { showSelection(); });
        QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                         [this] { enableButtons(); });
    }
    enableButtons();
}

// Without a stack from outside, the first step makes one owned by the panel. Steps already pushed
// stay on the stack they went to, so set it before the first edit.
void EntityEditorPanel::setUndoStack(QUndoStack* stack) {
    m_undoStack = stack;
}

QString EntityEditorPanel::status() const {
    return m_status->text();
}

void EntityEditorPanel::setStatus(const QString& text) {
    m_status->setText(text);
}

// Shows path at once and prepares it for editing afterwards. Unsaved edits of the former file go
// without a question, so a caller that cares for them asks through askToKeepEdits() first.
void EntityEditorPanel::open(const std::string& path) {
    close();
    m_path = path;
    ++m_opening;
    m_openedItems.clear();
    // Taken before the tree reads the file; loadForEditing() compares it with its own stamp to
    // learn whether the tree already shows the text it has read.
    m_openedStamp = fileio::stampOf(path);
    // The tree shows at once, as read from the file; the editor reads the same file once the
    // tree has been drawn, so that opening costs what showing the tree costs.
    fileio::FileSource file;
    // An empty path or a file that does not open gets no session, and no load is queued.
    if (path.empty() || !file.open(path)) {
        m_tree.FillFrom(path);
        enableButtons();
        return;
    }
    // m_openedItems receives the tree's entity items, which indexEntities() later matches in order
    // with the session's entities.
    m_tree.FillFrom(file, &m_openedItems);
    enableButtons();
    const std::uint64_t opening = m_opening;
    // Two triggers may call this, the first paint and the timer of kLoadAtLatestMs. Once one has
    // made the session, the other finds m_session set and leaves. A call queued for an earlier
    // file sees another m_opening: if it captured 3, close() and open() have since raised the
    // count to 5, and it does nothing.
    const auto load = [this, opening] {
        if (opening == m_opening && !m_session) {
            loadForEditing();
        }
    };
    if (QTreeView* view = m_tree.view(); view != nullptr) {
        // The paint handler just queues the load, so reading starts after the paint event is over.
        // With the panel as the timer's context, the call is dropped if the panel is gone.
        m_firstPaint = new FirstPaintWatch(view->viewport(),
                                           [this, load] { QTimer::singleShot(0, this, load); });
        QTimer::singleShot(kLoadAtLatestMs, this, load);
    } else {
        load();
    }
}

// Builds the session in a local and hands it to m_session after a good read, so a failed one
// leaves the panel without a session and the tree as open() filled it.
void EntityEditorPanel::loadForEditing() {
    auto session = std::make_shared<EntityEditSession>();
    session->path = m_path;
    // The stamp comes first: a change between it and the read shows as a change at the save.
    session->stamp = fileio::stampOf(m_path);
    entities::EntityText text;
    entities::EntityTextError error;
    if (!entities::readEntityTextFile(m_path, text, error)) {
        // An unreadable file clears the status, while the other kinds say why the entities can be
        // seen but not edited.
        switch (error.kind) {
            case entities::EntityTextError::Kind::Unreadable:
                setStatus(QString());
                break;
            case entities::EntityTextError::Kind::Grammar:
                setStatus(toDisplay("Shown only up to line " + std::to_string(error.line) +
                                    ", which breaks the grammar (" + error.message +
                                    "): fix the file to edit it here."));
                break;
            case entities::EntityTextError::Kind::ZeroByte:
                setStatus(toDisplay("Line " + std::to_string(error.line) +
                                    " holds a zero byte: fix the file to edit it here."));
                break;
            case entities::EntityTextError::Kind::TooLarge:
                setStatus(QStringLiteral("The file is too large to edit here."));
                break;
        }
        enableButtons();
        return;
    }
    session->edits = entities::EntityEdits(std::move(text));
    // Steps call this from redo() and undo(). m_onChanged is looked at when the call comes, so a
    // handler set after loading still counts.
    session->changed = [this](const EditPlace& place) {
        refill(place);
        if (m_onChanged) {
            m_onChanged();
        }
    };
    m_session = std::move(session);
    setStatus(QString());
    // A missing stamp counts as a difference, as does a file changed between the two reads. The
    // tree is then filled again from the session's text, so that both describe the same entities.
    if (m_session->stamp && m_session->stamp == m_openedStamp) {
        // The tree shows the text just read: only the look-ups are made.
        indexEntities(m_openedItems);
        showSelection();
        enableButtons();
    } else {
        // The default place names no entity and no status, so this is a full refill that leaves
        // the status line alone.
        refill({});
        // Another text than the one the tree was first shown from.
        if (m_onChanged) {
            m_onChanged();
        }
    }
    m_openedItems = {};
}

// Lets go of the file without asking. The tree keeps its rows until it is filled again.
void EntityEditorPanel::close() {
    // A load still waiting in the event loop finds another number and gives up.
    ++m_opening;
    delete m_firstPaint.data();
    if (m_session) {
        // Cleared first, so that a step which has locked the session at this moment cannot call
        // back into a panel that has let it go.
        m_session->changed = nullptr;
    }
    m_session.reset();
    m_targetnames.clear();
    m_ordinalOfEntity.clear();
    m_entityOfOrdinal.clear();
    m_shown = -1;
    m_pairs->show(-1, {});
    m_references->clear();
    m_references->hide();
}

// Tries to replace the lines of one entity in the tree, which spares refill() from writing out and
// parsing the whole text. False means that nothing was changed and the tree has to be filled anew.
bool EntityEditorPanel::updateInPlace(const EditPlace& place) {
    const entities::EntityEdits& edits = m_session->edits;
    const auto entity = static_cast<std::size_t>(place.entity);
    // An entity without pairs has no place in the tree, so losing the last pair or getting the
    // first one needs the full refill. The size check stands before the first use of the index.
    if (!place.pairsOnly || place.entity < 0 || entity >= m_ordinalOfEntity.size() ||
        m_ordinalOfEntity[entity] < 0 || edits.pairCount(entity) == 0) {
        return false;
    }
    EntityTreeModel* model = m_tree.model();
    const auto ordinal = static_cast<std::uint32_t>(m_ordinalOfEntity[entity]);
    const EntityIndex& index = model->entityIndex();
    std::string label;
    std::vector<std::string> lines;
    if (!entities::EntityItemTexts(edits.textOf(entity), label, lines)) {
        return false;
    }
    // A new label moves the entity to another classname item: the whole tree is shown anew.
    const std::string_view shownLabel =
        model->tree().text(index.classnameItem(index.classnameOf(ordinal)));
    // Case is ignored: going from light to Light stays under the same item, going from light to
    // light_spot does not.
    if (entities::lowerAscii(label) != entities::lowerAscii(shownLabel)) {
        return false;
    }
    model->replaceEntityLines(ordinal, lines);
    // Names and places change only when the entity's name or its number of lines did.
    const bool renamed = edits.valueOf(entity, "targetname") != m_targetnameOf[entity];
    const bool moved = edits.pairCount(entity) != m_pairCountOf[entity];
    if (renamed || moved) {
        // The classname check has passed by now, so false leaves the list of completions as it is.
        indexLinksAndPlaces(false);
    }
    selectEntity(place.entity, place.pair);
    enableButtons();
    return true;
}

// Brings the view in line with the session after a step. The update of a single entity is tried
// first; otherwise the session's whole text goes through the tree's own reader and the look-ups
// are rebuilt.
void EntityEditorPanel::refill(const EditPlace& place) {
    QTreeView* view = m_tree.view();
    EntityTreeModel* model = m_tree.model();
    if (view == nullptr || model == nullptr || !m_session) {
        return;
    }
    if (!place.status.isEmpty()) {
        setStatus(place.status + QStringLiteral("."));
    }
    if (updateInPlace(place)) {
        return;
    }
    // Classnames that were open stay open.
    std::set<QString> open;
    // Remembered by text and not by row, because filling the tree anew can shift the rows of the
    // classnames.
    for (int row = 0; row < model->rowCount({}); ++row) {
        const QModelIndex classname = model->index(row, 0, {});
        if (view->isExpanded(classname)) {
            open.insert(classname.data().toString());
        }
    }
    const std::string text = m_session->edits.text();
    fileio::MemorySource source(text);
    std::vector<entities::TreeItem> items;
    m_tree.FillFrom(source, &items);
    // Has to come right after the fill: ordinals of the old tree mean nothing in the new one, and
    // the selection code below maps through them.
    indexEntities(items);
    for (int row = 0; row < model->rowCount({}); ++row) {
        const QModelIndex classname = model->index(row, 0, {});
        if (open.count(classname.data().toString()) != 0) {
            view->setExpanded(classname, true);
        }
    }
    // A place out of range, such as -1 after the first entity was deleted, falls back to whatever
    // row is current.
    if (place.entity >= 0 && place.entity < static_cast<std::int64_t>(m_session->edits.size())) {
        selectEntity(place.entity, place.pair);
    } else {
        showSelection();
    }
    enableButtons();
}

// Matches the session's entities with the tree's items by walking both in file order. With three
// entities of which entity 1 has no pairs, entityItems holds two: entity 0 takes the first, entity
// 2 the second, and entity 1 keeps -1. Skipping the empty ones is what keeps the two lists in
// step.
void EntityEditorPanel::indexEntities(const std::vector<std::uintptr_t>& entityItems) {
    const entities::EntityEdits& edits = m_session->edits;
    EntityTreeModel* model = m_tree.model();
    const EntityIndex& index = model->entityIndex();
    m_ordinalOfEntity.assign(edits.size(), -1);
    m_entityOfOrdinal.assign(index.entityTotal(), -1);
    std::size_t next = 0;
    for (std::size_t e = 0; e < edits.size(); ++e) {
        if (edits.pairCount(e) == 0) {
            continue;  // the tree leaves out an entity without lines
        }
        if (next < entityItems.size()) {
            const std::int64_t ordinal = index.ordinalOfItem(entityItems[next++]);
            m_ordinalOfEntity[e] = ordinal;
            if (ordinal >= 0) {
                m_entityOfOrdinal[static_cast<std::size_t>(ordinal)] = static_cast<std::int64_t>(e);
            }
        }
    }
    indexLinksAndPlaces(true);
}

// Rebuilds what depends on names and line numbers. It reads m_entityOfOrdinal, so indexEntities()
// must have run for the tree as it now stands.
void EntityEditorPanel::indexLinksAndPlaces(bool classnamesToo) {
    const entities::EntityEdits& edits = m_session->edits;
    EntityTreeModel* model = m_tree.model();
    const EntityIndex& index = model->entityIndex();
    m_targetnames.clear();
    m_targetnameOf.assign(edits.size(), {});
    m_pairCountOf.assign(edits.size(), 0);
    std::set<std::string> classnames;
    for (std::size_t e = 0; e < edits.size(); ++e) {
        const std::string_view targetname = edits.valueOf(e, "targetname");
        m_pairCountOf[e] = edits.pairCount(e);
        if (!targetname.empty()) {
            m_targetnameOf[e] = targetname;
            m_targetnames.emplace(std::string(targetname), static_cast<std::int64_t>(e));
        }
        // Collecting stops at 4096 different classnames, which bounds the completion list; the set
        // sorts them and drops repeats.
        if (classnamesToo && classnames.size() < 4096) {
            if (const std::string_view classname = edits.valueOf(e, "classname");
                !classname.empty()) {
                classnames.emplace(classname);
            }
        }
    }
    const std::vector<std::int64_t> lines = edits.firstLines();
    std::vector<EntityTreeModel::Place> places(index.entityTotal());
    for (std::size_t ordinal = 0; ordinal < places.size(); ++ordinal) {
        const std::int64_t e = m_entityOfOrdinal[ordinal];
        if (e >= 0) {
            // Entities are numbered from 1 here and from 0 in the session, so entity 0 gets number
            // 1. An ordinal without an entity keeps a default place.
            places[ordinal] = {e + 1, lines[static_cast<std::size_t>(e)]};
        }
    }
    model->setPlaces(std::move(places));
    if (!classnamesToo) {
        return;
    }
    QStringList completions;
    for (const std::string& classname : classnames) {
        completions.push_back(toDisplay(classname));
    }
    m_classnames->setStringList(completions);
}

std::int64_t EntityEditorPanel::shownEntity() const {
    return m_shown;
}

// Goes from the view's current row to an ordinal and from there to an entity index. When a link is
// missing, m_shown becomes -1 and the pair table is emptied, so adding, deleting and moving pairs
// do nothing.
void EntityEditorPanel::showSelection() {
    std::int64_t entity = -1;
    if (QTreeView* view = m_tree.view(); view != nullptr && m_session) {
        const std::int64_t ordinal = m_tree.model()->entityOrdinalOf(view->currentIndex());
        if (ordinal >= 0 && ordinal < static_cast<std::int64_t>(m_entityOfOrdinal.size())) {
            entity = m_entityOfOrdinal[static_cast<std::size_t>(ordinal)];
        }
    }
    m_shown = entity;
    m_pairs->show(entity, entity >= 0
                              ? m_session->edits.copyPairsOf(static_cast<std::size_t>(entity))
                              : std::vector<Pair>{});
    enableButtons();
}

// Pair buttons depend on the entity in the table, entity buttons on the selected rows; the two can
// differ, so both are worked out here. Call it after a change of m_shown, the session or the
// selection.
void EntityEditorPanel::enableButtons() {
    const bool pairs = editing() && m_shown >= 0;
    for (QPushButton* each : m_pairButtons) {
        each->setEnabled(pairs);
    }
    const bool entities = editing() && !selectedEntities().empty();
    for (QPushButton* each : m_entityButtons) {
        each->setEnabled(entities);
    }
    m_addEntity->setEnabled(editing());
    m_classname->setEnabled(editing());
    m_save->setEnabled(editing());
}

// Returns entity indices in ascending order without repeats, which EntitiesStep relies on when it
// removes from the last place to the first. Rows that yield 7, 2 and 7 give 2 and 7.
std::vector<std::int64_t> EntityEditorPanel::selectedEntities() const {
    std::vector<std::int64_t> entities;
    QTreeView* view = m_tree.view();
    if (view == nullptr || !m_session) {
        return entities;
    }
    const auto add = [&](const QModelIndex& index) {
        const std::int64_t ordinal = m_tree.model()->entityOrdinalOf(index);
        if (ordinal >= 0 && ordinal < static_cast<std::int64_t>(m_entityOfOrdinal.size()) &&
            m_entityOfOrdinal[static_cast<std::size_t>(ordinal)] >= 0) {
            entities.push_back(m_entityOfOrdinal[static_cast<std::size_t>(ordinal)]);
        }
    };
    for (const QModelIndex& index : view->selectionModel()->selectedRows(0)) {
        add(index);
    }
    // A row can be current without being selected; it then counts as the selection.
    if (entities.empty()) {
        add(view->currentIndex());
    }
    std::sort(entities.begin(), entities.end());
    entities.erase(std::unique(entities.begin(), entities.end()), entities.end());
    return entities;
}

// Needs a session and a valid index, as the classname is read before the checks. An entity that
// has no classname or is not in the tree goes by its place, so index 4 becomes "entity #5".
QString EntityEditorPanel::nameOf(std::int64_t entity) const {
    const auto e = static_cast<std::size_t>(entity);
    const std::string classname(m_session->edits.valueOf(e, "classname"));
    const std::int64_t ordinal = e < m_ordinalOfEntity.size() ? m_ordinalOfEntity[e] : -1;
    if (classname.empty() || ordinal < 0) {
        return QStringLiteral("entity #%1").arg(entity + 1);
    }
    const EntityTreeModel& model = *m_tree.model();
    const std::string_view number =
        model.tree().text(model.entityIndex().entityItem(static_cast<std::uint32_t>(ordinal)));
    return toDisplay(classname + " " + std::string(number));
}

// Decides on text typed into a table cell. True accepts it, although the step that makes the
// change runs later; false refuses it, with the reason in the status line when the pair itself is
// refused.
bool EntityEditorPanel::editPair(int row, int column, const std::string& bytes) {
    if (!m_session || m_shown < 0) {
        return false;
    }
    std::vector<Pair> after = m_session->edits.copyPairsOf(static_cast<std::size_t>(m_shown));
    if (row < 0 || row >= static_cast<int>(after.size())) {
        return false;
    }
    // A reference into after, so writing the cell changes the list that will be pushed as well as
    // the pair that is checked.
    Pair& pair = after[static_cast<std::size_t>(row)];
    std::string& cell = column == EntityPairsModel::kKeyColumn ? pair.key : pair.value;
    // A cell opened and left as it was keeps its bytes, even those the screen cannot show.
    if (fromDisplay(toDisplay(cell)) == bytes) {
        return true;
    }
    const std::string before = cell;
    cell = bytes;
    const PairRefusal refusal = entities::refusalOfPair(pair.key, pair.value);
    if (refusal != PairRefusal::None) {
        setStatus(QString::fromStdString(entities::refusalText(refusal)));
        return false;
    }
    // Built before the step runs, so the undo text names the entity as it was called before the
    // change.
    const QString name = nameOf(m_shown);
    const QString text =
        column == EntityPairsModel::kKeyColumn
            ? QStringLiteral("Rename %1 to %2 in %3").arg(toDisplay(before), toDisplay(bytes), name)
            : QStringLiteral("Change %1 of %2").arg(toDisplay(pair.key), name);
    // The table is in the middle of closing its editor: the step runs right after.
    const std::int64_t entity = m_shown;
    // The entity is captured instead of read from m_shown later, as the selection may move before
    // the timer fires; pushPairs() checks the session and the index again.
    QTimer::singleShot(0, this, [this, entity, after = std::move(after), row, text]() mutable {
        pushPairs(entity, std::move(after), row, row, text);
    });
    return true;
}

// The common way in for changes to pairs. The old pairs are read here, right before the push, and
// an unchanged list makes no step, so it leaves no empty entry on the undo stack. pairBefore and
// pairAfter are the rows to select after undo and redo, -1 for none.
void EntityEditorPanel::pushPairs(std::int64_t entity, std::vector<Pair> after, int pairBefore,
                                  int pairAfter, const QString& text) {
    if (!m_session || entity < 0 || entity >= static_cast<std::int64_t>(m_session->edits.size())) {
        return;
    }
    std::vector<Pair> before = m_session->edits.copyPairsOf(static_cast<std::size_t>(entity));
    if (before == after) {
        return;
    }
    if (m_undoStack == nullptr) {
        m_undoStack = new QUndoStack(this);
    }
    // push() takes ownership of the step and runs its redo() at once. Through apply() and the
    // changed callback, the tree and the table already show the new pairs when it returns.
    m_undoStack->push(new PairsStep(m_session, static_cast<std::size_t>(entity), std::move(before),
                                    std::move(after), pairBefore, pairAfter, text));
    setStatus(text + QStringLiteral("."));
}

void EntityEditorPanel::addPair() {
    if (!m_session || m_shown < 0) {
        return;
    }
    std::vector<Pair> after = m_session->edits.copyPairsOf(static_cast<std::size_t>(m_shown));
    // Finds a free name: with "key" and "key2" present, the loop passes over both and stops at
    // "key3".
    std::string key = "key";
    for (int n = 2;
         std::any_of(after.begin(), after.end(), [&](const Pair& pair) { return pair.key == key; });
         ++n) {
        key = "key" + std::to_string(n);
    }
    after.push_back({key, {}});
    const int row = static_cast<int>(after.size()) - 1;
    // -1 is the row for undo, when the added pair is gone again.
    pushPairs(m_shown, std::move(after), -1, row,
              QStringLiteral("Add %1 to %2").arg(toDisplay(key), nameOf(m_shown)));
    // The row exists by now because the push ran the step and refilled the table, so its key can
    // be opened for typing straight away.
    m_table->edit(m_pairs->index(row, EntityPairsModel::kKeyColumn));
}

void EntityEditorPanel::deletePairs() {
    if (!m_session || m_shown < 0) {
        return;
    }
    // Whole rows are selected, so a row arrives once for each of its columns; the set reduces it
    // to one and keeps the lowest row first for the lines below.
    std::set<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedIndexes()) {
        rows.insert(index.row());
    }
    if (rows.empty() && m_table->currentIndex().isValid()) {
        rows.insert(m_table->currentIndex().row());
    }
    if (rows.empty()) {
        setStatus(QStringLiteral("Select the pairs to delete first."));
        return;
    }
    const std::vector<Pair> before =
        m_session->edits.copyPairsOf(static_cast<std::size_t>(m_shown));
    std::vector<Pair> after;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (rows.count(static_cast<int>(i)) == 0) {
            after.push_back(before[i]);
        }
    }
    const QString what = rows.size() == 1
                             ? toDisplay(before[static_cast<std::size_t>(*rows.begin())].key)
                             : QStringLiteral("%1 pairs").arg(rows.size());
    // Selects the row that moved up into the gap. Deleting rows 1 and 3 of 5 leaves 3 pairs and
    // min(1, 2) = 1; deleting rows 3 and 4 gives min(3, 2) = 2; deleting all of them gives -1, no
    // row.
    const int next = std::min(*rows.begin(), static_cast<int>(after.size()) - 1);
    pushPairs(m_shown, std::move(after), *rows.begin(), next,
              QStringLiteral("Delete %1 from %2").arg(what, nameOf(m_shown)));
}

// by is -1 for up and 1 for down. At either end the move is dropped without a step or a message.
void EntityEditorPanel::movePair(int by) {
    if (!m_session || m_shown < 0 || !m_table->currentIndex().isValid()) {
        return;
    }
    std::vector<Pair> after = m_session->edits.copyPairsOf(static_cast<std::size_t>(m_shown));
    const int row = m_table->currentIndex().row();
    const int to = row + by;
    if (to < 0 || to >= static_cast<int>(after.size())) {
        return;
    }
    std::swap(after[static_cast<std::size_t>(row)], after[static_cast<std::size_t>(to)]);
    // After the swap the moved pair stands at to, so its key is read there. Undo selects row
    // again, redo selects to.
    const QString key = toDisplay(after[static_cast<std::size_t>(to)].key);
    pushPairs(
        m_shown, std::move(after), row, to,
        QStringLiteral("Move %1 %2 in %3")
            .arg(key, by < 0 ? QStringLiteral("up") : QStringLiteral("down"), nameOf(m_shown)));
}

void EntityEditorPanel::addEntity(const std::string& classname) {
    if (!m_session) {
        return;
    }
    if (classname.empty()) {
        setStatus(QStringLiteral("Type the classname of the new entity first."));
        m_classname->setFocus();
        return;
    }
    // The same test as for an edited cell, made before the entity exists, so that no step is
    // pushed for a classname that is turned down.
    if (const PairRefusal refusal = entities::refusalOfPair("classname", classname);
        refusal != PairRefusal::None) {
        setStatus(QString::fromStdString(entities::refusalText(refusal)));
        return;
    }
    std::vector<EntitiesStep::Placed> placed;
    // The new entity goes behind the last one, so the index of an existing entity does not change.
    placed.push_back(
        {m_session->edits.size(), entities::EntityEdits::newEntity({{"classname", classname}})});
    if (m_undoStack == nullptr) {
        m_undoStack = new QUndoStack(this);
    }
    const QString text = QStringLiteral("Add entity %1").arg(toDisplay(classname));
    m_undoStack->push(new EntitiesStep(m_session, std::move(placed), true, text));
    setStatus(text + QStringLiteral("."));
}

void EntityEditorPanel::duplicateEntities() {
    const std::vector<std::int64_t> selected = selectedEntities();
    if (!m_session || selected.empty()) {
        return;
    }
    std::vector<EntitiesStep::Placed> placed;
    // Copies go to the end in the order of their originals: with 10 entities, the copies of 2 and
    // 5 get places 10 and 11. Places have to ascend, since the step inserts from the first to the
    // last.
    std::size_t at = m_session->edits.size();
    for (const std::int64_t e : selected) {
        placed.push_back({at++, entities::EntityEdits::newEntity(
                                    m_session->edits.copyPairsOf(static_cast<std::size_t>(e)))});
    }
    const QString text = selected.size() == 1
                             ? QStringLiteral("Duplicate %1").arg(nameOf(selected.front()))
                             : QStringLiteral("Duplicate %1 entities").arg(selected.size());
    if (m_undoStack == nullptr) {
        m_undoStack = new QUndoStack(this);
    }
    m_undoStack->push(new EntitiesStep(m_session, std::move(placed), true, text));
    setStatus(text + QStringLiteral("."));
}

void EntityEditorPanel::deleteEntities() {
    const std::vector<std::int64_t> selected = selectedEntities();
    if (!m_session || selected.empty()) {
        return;
    }
    std::vector<EntitiesStep::Placed> placed;
    // The slots start out empty; the step's first redo() fills them with the removed entities,
    // which undo puts back at these same indices.
    for (const std::int64_t e : selected) {
        placed.push_back({static_cast<std::size_t>(e), {}});
    }
    // The name is taken before the push, since afterwards the index may belong to another entity.
    const QString text = selected.size() == 1
                             ? QStringLiteral("Delete %1").arg(nameOf(selected.front()))
                             : QStringLiteral("Delete %1 entities").arg(selected.size());
    if (m_undoStack == nullptr) {
        m_undoStack = new QUndoStack(this);
    }
    m_undoStack->push(new EntitiesStep(m_session, std::move(placed), false, text));
    setStatus(text + QStringLiteral("."));
}

// Makes the entity current in the tree and shows its pairs, then picks a row of the table if pair
// is in range; -1 picks none.
void EntityEditorPanel::selectEntity(std::int64_t entity, int pair) {
    QTreeView* view = m_tree.view();
    if (!m_session || view == nullptr || entity < 0 ||
        entity >= static_cast<std::int64_t>(m_ordinalOfEntity.size())) {
        return;
    }
    const std::int64_t ordinal = m_ordinalOfEntity[static_cast<std::size_t>(entity)];
    const QModelIndex index =
        ordinal >= 0 ? m_tree.model()->indexOfEntity(static_cast<std::uint32_t>(ordinal))
                     : QModelIndex();
    if (index.isValid()) {
        view->expand(index.parent());
        view->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view->scrollTo(index);
        // Called directly as well as through currentChanged, because that signal stays silent when
        // the row was already current, as after a step that changed the pairs of the shown entity.
        showSelection();
    } else {
        // Hidden by the filter, or without lines: its pairs still show.
        view->selectionModel()->clearSelection();
        m_shown = entity;
        m_pairs->show(entity, m_session->edits.copyPairsOf(static_cast<std::size_t>(entity)));
        enableButtons();
    }
    if (pair >= 0 && pair < m_pairs->rowCount({})) {
        m_table->setCurrentIndex(m_pairs->index(pair, EntityPairsModel::kValueColumn));
    }
}

// Goes from the current table row to the entity that its value names. Returns true when a target
// was selected.
bool EntityEditorPanel::followLink() {
    const int row = m_table->currentIndex().row();
    if (row < 0) {
        return false;
    }
    const std::int64_t target = m_pairs->linkOf(row);
    if (target < 0) {
        // A key that should name a target but finds none is reported; another key is passed over
        // in silence.
        if (m_pairs->isTargetKey(row)) {
            setStatus(QStringLiteral("No entity has the targetname %1.")
                          .arg(toDisplay(m_pairs->pairs()[static_cast<std::size_t>(row)].value)));
        }
        return false;
    }
    selectEntity(target);
    setStatus(QStringLiteral("Selected %1.").arg(nameOf(target)));
    return true;
}

void EntityEditorPanel::findReferences() {
    const std::vector<std::int64_t> selected = selectedEntities();
    // Several selected entities come down to the one with the lowest index. The entity in the
    // table stands in when the tree yields none.
    const std::int64_t entity = !selected.empty() ? selected.front() : m_shown;
    if (!m_session || entity < 0) {
        return;
    }
    const entities::EntityEdits& edits = m_session->edits;
    const std::string name(edits.valueOf(static_cast<std::size_t>(entity), "targetname"));
    m_references->clear();
    if (name.empty()) {
        m_references->hide();
        setStatus(
            QStringLiteral("%1 has no targetname: no entity can name it.").arg(nameOf(entity)));
        return;
    }
    for (std::size_t e = 0; e < edits.size(); ++e) {
        for (const entities::KeyValue& kv : edits.pairsOf(e)) {
            // The entity's own targetname pair would match itself, so that key is left out in
            // whatever case it is written. An entity with two matching pairs gets two rows.
            if (kv.value == name && entities::lowerAscii(kv.key) != "targetname") {
                auto* item = new QListWidgetItem(
                    QStringLiteral("%1: %2").arg(nameOf(static_cast<std::int64_t>(e)),
                                                 toDisplay(std::string(kv.key))),
                    m_references);
                item->setData(Qt::UserRole, static_cast<qlonglong>(e));
            }
        }
    }
    m_references->show();
    setStatus(QStringLiteral("%1 entities name %2 (%3).")
                  .arg(QString::number(m_references->count()), toDisplay(name), nameOf(entity)));
}

// Returns true when the session's text was written. False covers a cancel, a failure and the
// choice to reload, so a caller that needs to know whether edits remain asks unsaved() too.
bool EntityEditorPanel::save() {
    if (!m_session) {
        return false;
    }
    const std::string text = m_session->edits.text();
    // The stamp lets the save notice a change made by another program. The last argument is false
    // here and becomes true once the user has agreed to overwrite.
    entities::SaveEntitiesResult result =
        entities::SaveEntityFile(m_path, text, m_session->stamp, false);
    if (result.outcome == entities::SaveEntitiesResult::Outcome::Changed) {
        const int answer = AfxGetDesktop().MessageBox(
            window(),
            "Another program changed the entities file [" + m_path +
                "] since it was read here.\n\nYes: overwrite it with the entities shown here.\n"
                "No: reload it and drop the edits made here.\nCancel: change nothing.",
            kSaveCaption, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        if (answer == IDNO) {
            // open() takes a reference and assigns m_path, so it is given a copy; the message
            // below uses the copy as well.
            const std::string path = m_path;
            open(path);
            setStatus(toDisplay("Reloaded [" + path + "]; the edits made here were dropped."));
            return false;
        }
        if (answer != IDYES) {
            setStatus(toDisplay(entities::saveEntitiesText(result, m_path)));
            return false;
        }
        result = entities::SaveEntityFile(m_path, text, m_session->stamp, true);
    }
    // replaced counts as written even when the outcome is not Saved, so the stamp and the saved
    // state are brought up to date in that case too.
    const bool written =
        result.outcome == entities::SaveEntitiesResult::Outcome::Saved || result.replaced;
    setStatus(toDisplay(entities::saveEntitiesText(result, m_path)));
    if (!written) {
        AfxGetDesktop().MessageBox(window(), entities::saveEntitiesText(result, m_path),
                                   kSaveCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_session->stamp = result.stamp;
    // Marks the present state as the one in the file. If that is 3, undoing to 2 makes the edits
    // unsaved again and redoing to 3 clears them.
    m_session->savedState = m_session->state;
    if (m_onSaved) {
        m_onSaved(m_path);
    }
    return true;
}

// True means that the caller may go on: nothing was unsaved, or the edits were saved or dropped.
// False means stay, after a cancel or a save that did not go through.
bool EntityEditorPanel::askToKeepEdits(const std::string& caption, const std::string& doing) {
    if (!unsaved()) {
        return true;
    }
    const int answer = AfxGetDesktop().MessageBox(
        window(),
        "The entities file [" + m_path + "] has edits that are not saved. Save them before " +
            doing + "?\n\nYes: save them.\nNo: drop them.\nCancel: go back to them.",
        caption, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES) {
        // save() also returns false when the user chose to reload there; no edits are left then,
        // so the second test lets the caller go on.
        return save() || !unsaved();
    }
    if (answer == IDNO) {
        // Dropped: the viewer shows the file as it stands, and asks nothing more about them.
        const std::string path = m_path;
        open(path);
        setStatus(toDisplay("Dropped the edits of [" + path + "]."));
        return true;
    }
    return false;
}

}  // namespace vantor::app

/*
 * Shows the pairs of the entity chosen in the tree and turns typing, buttons and shortcuts into
 * edits of the document. A change comes back through the document's changed signal, which first
 * corrects the link history, then refreshes tree and table, then tells the owner. Opening fills
 * the tree at once and loads the editable copy after the first paint, so nearly every action first
 * tests editing(). Entities are known by their place in the file, while the tree uses ordinals of
 * its own; the document translates between them, and its map must be renewed when the tree is
 * filled again.
 */
#include "app/entity_editor_panel.h"

#include <algorithm>
#include <set>

#include <QAction>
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
#include <QToolBar>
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
#include "entities/key_roles.h"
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
    // Returning true ends the event here, so the table neither moves nor starts an edit for these
    // keys. Modifiers are compared exactly: Shift+Delete, for one, goes on to the table.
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
    // The filter is a child of the table and the table a child of the panel, so this reference
    // lasts as long as the filter does.
    EntityEditorPanel& m_panel;
};

// A field whose Enter and Esc do its own job (Enter its action, Esc clears it) and never reach
// the window's default and cancel buttons.
class JobField final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The base class runs first, so Enter still emits returnPressed, which adds the entity. The
    // event is accepted only afterwards, because QLineEdit can leave these keys ignored and Qt
    // would then offer them to the parent widgets.
    void keyPressEvent(QKeyEvent* event) override {
        QLineEdit::keyPressEvent(event);
        const int key = event->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            if (key == Qt::Key_Escape) {
                clear();
            }
            event->accept();
        }
    }
};

}  // namespace

EntityEditorPanel::EntityEditorPanel(CEntityTreeCtrl& tree, QWidget* parent)
    : QWidget(parent), m_tree(tree) {
    buildWidgets();
    // The order matters. The history holds places from before the step and must be moved on before
    // refill sets the Back and Forward buttons from it; the owner is told last, when tree and
    // table already show the new state.
    QObject::connect(&m_document, &EntityDocument::changed, this, [this](const EditPlace& place) {
        followHistory(place);
        refill(place);
        if (m_onChanged) {
            m_onChanged();
        }
    });
    QObject::connect(&m_document, &EntityDocument::changedOnDisk, this,
                     [this] { fileChangedOnDisk(); });
    QObject::connect(&m_document, &EntityDocument::said, this,
                     [this](const QString& text) { setStatus(text); });
    // The table's tips and editors follow the definitions.
    QObject::connect(&m_document, &EntityDocument::definitionsChanged, this, [this] {
        if (editing()) {
            showSelection();
        }
    });
}

EntityEditorPanel::~EntityEditorPanel() {
    close();
}

// Runs once, from the constructor. The pair model comes before the table that shows it, and
// enableButtons comes last because it touches widgets and actions made throughout this method.
void EntityEditorPanel::buildWidgets() {
    m_pairs = new EntityPairsModel(this);
    m_pairs->setLinks(
        [this](std::string_view value) -> std::int64_t { return m_document.entityNamed(value); });
    m_pairs->setEditHandler([this](int row, int column, const std::string& bytes) {
        return editPair(row, column, bytes);
    });
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("entityPairs"));
    m_table->setModel(m_pairs);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    // Rows as tall as the tree's, not the style's roomier default: more pairs in sight.
    const int rowHeight = m_table->fontMetrics().height() + 2;
    // A header does not size a section below its minimum, so the minimum is lowered along with the
    // default. A font 15 pixels high gives rows of 17.
    m_table->verticalHeader()->setMinimumSectionSize(rowHeight);
    m_table->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_pairs->setKeyHelp([this](std::string_view key) {
        const entities::ResolvedClass* shown = shownClass();
        const entities::KeyDefinition* definition = shown ? shown->key(key) : nullptr;
        return definition ? std::string(definition->description) : std::string();
    });
    auto* delegate = new PairDelegate([this](const QString& text) { setStatus(text); },
                                      [this] { return shownClass(); }, m_table);
    m_table->setItemDelegate(delegate);
    // Esc closes an editor with the RevertModelCache hint. That is the moment to take away the row
    // addPair put in for typing, since no step was made for it.
    QObject::connect(delegate, &QAbstractItemDelegate::closeEditor, this,
                     [this](QWidget* /*editor*/, QAbstractItemDelegate::EndEditHint hint) {
                         if (hint == QAbstractItemDelegate::RevertModelCache) {
                             // After the view is done with the editor.
                             QTimer::singleShot(0, this, [this] { m_pairs->dropProvisional(); });
                         }
                     });
    m_table->installEventFilter(new PairTableKeys(*this, m_table));
    QObject::connect(m_table, &QAbstractItemView::doubleClicked, this,
                     [this](const QModelIndex& index) {
                         // A link is followed; any other cell opens for typing.
                         if (index.column() == EntityPairsModel::kValueColumn &&
                             m_pairs->linkOf(index.row()) >= 0) {
                             // followLink works on the table's current row, which the mouse press
                             // has already set to the row clicked.
                             followLink();
                         } else if (editing()) {
                             m_table->edit(index);
                         }
                     });

    // The actions in one tool bar above the table, the most used first, the rest behind its
    // arrow when the window is narrow: the room below is the table's.
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("editorActions"));
    // The object name is set apart from the caption, so an action can still be found by name when
    // its text changes.
    const auto action = [this](QToolBar* into, const char* text, const char* name,
                               std::function<void()> run) {
        QAction* made = into->addAction(QString::fromUtf8(text), this, std::move(run));
        made->setObjectName(QString::fromUtf8(name));
        return made;
    };
    m_pairActions = {
        action(bar, "Add Pair", "addPair", [this] { addPair(); }),
        action(bar, "Delete Pairs", "deletePairs", [this] { deletePairs(); }),
        action(bar, "Move Up", "movePairUp", [this] { movePair(-1); }),
        action(bar, "Move Down", "movePairDown", [this] { movePair(1); }),
    };
    bar->addSeparator();
    m_back = action(bar, "Back", "goBack", [this] { goBack(); });
    m_back->setToolTip(QStringLiteral("Back to the entity shown before the link (Alt+Left)"));
    m_forward = action(bar, "Forward", "goForward", [this] { goForward(); });
    m_forward->setToolTip(QStringLiteral("Forward again (Alt+Right)"));
    bar->addSeparator();
    m_save = action(bar, "Save", "saveEntities", [this] { save(); });
    m_save->setToolTip(QStringLiteral("Save the edited entities (Ctrl+S)"));
    bar->addSeparator();

    m_classname = new JobField(this);
    m_classname->setObjectName(QStringLiteral("newClassname"));
    m_classname->setPlaceholderText(QStringLiteral("classname of a new entity"));
    m_classname->setMinimumWidth(
        m_classname->fontMetrics().horizontalAdvance(m_classname->placeholderText()));
    m_classnames = new QStringListModel(this);
    m_classname->setCompleter(new QCompleter(m_classnames, m_classname));
    QObject::connect(m_classname, &QLineEdit::returnPressed, this,
                     [this] { addEntity(fromDisplay(m_classname->text())); });
    bar->addWidget(m_classname);
    m_addEntity = action(bar, "Add Entity", "addEntity",
                         [this] { addEntity(fromDisplay(m_classname->text())); });
    // The order is relied on: the tips below are set through front() and back(), so Duplicate must
    // stay first and Copy last.
    m_entityActions = {
        action(bar, "Duplicate", "duplicateEntities", [this] { duplicateEntities(); }),
        action(bar, "Delete Entities", "deleteEntities", [this] { deleteEntities(); }),
        action(bar, "Find References", "findReferences", [this] { findReferences(); }),
        action(bar, "Copy", "copyEntities", [this] { copyEntities(); }),
    };
    // Kept out of m_entityActions because pasting needs no chosen entity, only a file being
    // edited.
    m_paste = action(bar, "Paste", "pasteEntities", [this] { pasteEntities(); });
    m_entityActions.front()->setToolTip(QStringLiteral("Add copies of the chosen entities"));
    m_entityActions.back()->setToolTip(
        QStringLiteral("Copy the chosen entities as text (Ctrl+C in the tree)"));
    m_paste->setToolTip(QStringLiteral("Add the entities of the text copied (Ctrl+V in the tree)"));

    m_targetedBy = new QLabel(this);
    m_targetedBy->setObjectName(QStringLiteral("targetedBy"));
    m_targetedBy->setWordWrap(true);
    m_targetedBy->setTextFormat(Qt::RichText);
    m_targetedBy->hide();
    // showTargetedBy writes links as # and a place, so "#12" loses its first character and leads
    // to entity 12.
    QObject::connect(m_targetedBy, &QLabel::linkActivated, this,
                     [this](const QString& link) { goTo(link.mid(1).toLongLong()); });

    m_references = new QListWidget(this);
    m_references->setObjectName(QStringLiteral("entityReferences"));
    m_references->hide();
    // Both activation and a click are connected, so a double click can call goTo more than once.
    // The repeats add no history, because goTo skips an entity that is already shown.
    QObject::connect(
        m_references, &QListWidget::itemActivated, this,
        [this](QListWidgetItem* item) { goTo(item->data(Qt::UserRole).toLongLong()); });
    QObject::connect(m_references, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        goTo(item->data(Qt::UserRole).toLongLong());
    });

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("editorStatus"));
    m_status->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    // With the reference list visible, the table and the list share the spare height three to one;
    // while the list is hidden, its share goes to the table.
    layout->addWidget(m_table, 3);
    layout->addWidget(m_targetedBy);
    layout->addWidget(m_references, 1);
    layout->addWidget(m_status);

    // Back and Forward belong to the whole window, so that they also work while the tree has the
    // focus. A panel without a parent is its own window.
    QWidget* window = parentWidget() != nullptr ? parentWidget()->window() : this;
    const auto key = [this](QWidget* on, QKeySequence sequence, Qt::ShortcutContext context,
                            std::function<void()> run) {
        auto* shortcut = new QShortcut(sequence, on);
        shortcut->setContext(context);
        // The shortcut is owned by the widget it sits on, but the connection ends with the panel,
        // so a key pressed after the panel is gone does not call into it.
        QObject::connect(shortcut, &QShortcut::activated, this, std::move(run));
    };
    key(window, QKeySequence(Qt::ALT | Qt::Key_Left), Qt::WindowShortcut, [this] { goBack(); });
    key(window, QKeySequence(Qt::ALT | Qt::Key_Right), Qt::WindowShortcut, [this] { goForward(); });
    // The widget context limits these keys to the tree itself. A window-wide Ctrl+C would take the
    // key from a cell being edited.
    if (QTreeView* view = m_tree.view()) {
        key(view, QKeySequence::Copy, Qt::WidgetShortcut, [this] { copyEntities(); });
        key(view, QKeySequence::Paste, Qt::WidgetShortcut, [this] { pasteEntities(); });
    }

    if (QTreeView* view = m_tree.view()) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Moving the current row is handled by currentChanged. The selectionChanged handler reads
        // the selection again only when several rows are chosen or m_chosen still holds entities
        // from before; otherwise only the buttons can differ.
        QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                         [this] { showSelection(); });
        QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                         [this] {
                             // Several entities chosen, or no longer: the table follows.
                             if (m_tree.view()->selectionModel()->selectedRows(0).size() > 1 ||
                                 !m_chosen.empty()) {
                                 showSelection();
                             } else {
                                 enableButtons();
                             }
                         });
    }
    enableButtons();
}

void EntityEditorPanel::setUndoStack(QUndoStack* stack) {
    m_document.setUndoStack(stack);
}

QString EntityEditorPanel::status() const {
    return m_status->text();
}

void EntityEditorPanel::setStatus(const QString& text) {
    m_status->setText(text);
    // An empty line keeps no room from the table.
    m_status->setVisible(!text.isEmpty());
}

// Shows the file in the tree now and leaves the load for editing until later, so editing() is
// still false when this returns, unless the tree has no view. Callers that need the entities at
// once call loadForEditing themselves. Edits still held are dropped without a question; asking is
// the caller's task.
void EntityEditorPanel::open(const std::string& path) {
    close();
    m_path = path;
    // Numbers this opening. A load queued for an earlier file compares its own number with this
    // one and does nothing when they differ.
    ++m_opening;
    m_openedItems.clear();
    // Taken before the file is read. If another program writes in between, the stamp of the later
    // load differs and the tree is filled again, instead of old tree items being matched with new
    // text.
    m_openedStamp = fileio::stampOf(path);
    // The tree shows at once, as read from the file; the editor reads the same file once the
    // tree has been drawn, so that opening costs what showing the tree costs.
    fileio::FileSource file;
    if (path.empty() || !file.open(path)) {
        m_tree.FillFrom(path);
        enableButtons();
        return;
    }
    // The editor's reading of the same file runs beside the tree's.
    m_document.prefetch(path);
    m_tree.FillFrom(file, &m_openedItems);
    enableButtons();
    const std::uint64_t opening = m_opening;
    // Queued twice, for the first paint and for the time limit. Whichever comes first loads the
    // file, and after that load the other finds the document editing and returns. The number also
    // stops it after a close or another open.
    const auto load = [this, opening] {
        if (opening == m_opening && !m_document.editing()) {
            loadForEditing();
        }
    };
    if (QTreeView* view = m_tree.view(); view != nullptr) {
        m_firstPaint = new FirstPaintWatch(view->viewport(),
                                           [this, load] { QTimer::singleShot(0, this, load); });
        QTimer::singleShot(kLoadAtLatestMs, this, load);
    } else {
        load();
    }
}

// Reads m_path into the document and joins it to the tree already on screen. On failure the reason
// goes to the status line, the tree stays as it is and the editing actions remain disabled.
void EntityEditorPanel::loadForEditing() {
    QString why;
    if (!m_document.load(m_path, why)) {
        setStatus(why);
        enableButtons();
        return;
    }
    setStatus(QString());
    // The first test matters: two absent stamps would compare equal and pass for the same text.
    // With equal stamps the items kept by open still fit, which saves filling the tree a second
    // time.
    if (m_document.stampRead() && m_document.stampRead() == m_openedStamp) {
        // The tree shows the text just read: only the look-ups are made.
        indexEntities(m_openedItems);
        showSelection();
        enableButtons();
    } else {
        refill({});
        // Another text than the one the tree was first shown from.
        if (m_onChanged) {
            m_onChanged();
        }
    }
    // Needed only for this hand-over; the assignment empties the list once the look-ups are made.
    m_openedItems = {};
}

// Without unsaved edits the file is read again at once; with them the user decides. Both reloads
// finish loading before they return, because the selection and the owner's view need the entities
// now and not after the next paint.
void EntityEditorPanel::fileChangedOnDisk() {
    const std::string path = m_path;
    if (path.empty()) {
        return;
    }
    if (!unsaved()) {
        // Nothing of the user's to lose: the tree, the table and the problems show the file anew.
        const std::int64_t shown = m_shown;
        open(path);
        // The load is done right here, so the watch that would start it after the first paint is
        // dropped. The timer may still fire, but it finds the document editing.
        if (m_firstPaint) {
            delete m_firstPaint.data();
        }
        if (!editing()) {
            loadForEditing();
        }
        selectEntity(shown);
        if (m_onChanged) {
            m_onChanged();
        }
        // Set last, since open and loadForEditing write or clear the status on their way.
        setStatus(toDisplay("Read [" + path + "] again: another program changed it."));
        return;
    }
    // The second button, No, is the default, so pressing Enter without reading keeps the edits.
    const int answer = AfxGetDesktop().MessageBox(
        window(),
        "Another program changed the entities file [" + path +
            "] while it has edits here that are not saved.\n\nYes: read it again and drop the "
            "edits made here.\nNo: keep the edits (saving them asks before it writes over the "
            "other change).",
        "BSP Entities", MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    if (answer == IDYES) {
        open(path);
        if (m_firstPaint) {
            delete m_firstPaint.data();
        }
        if (!editing()) {
            loadForEditing();
        }
        if (m_onChanged) {
            m_onChanged();
        }
        setStatus(toDisplay("Read [" + path + "] again; the edits made here were dropped."));
    } else {
        setStatus(toDisplay("Another program changed [" + path + "]; the edits here are kept."));
    }
}

// Lets go of the file but leaves the tree's rows and m_path as they are. Raising m_opening makes
// loads that are still queued do nothing. The history goes too, because its places mean nothing in
// another file.
void EntityEditorPanel::close() {
    ++m_opening;
    delete m_firstPaint.data();
    m_document.close();
    m_shown = -1;
    m_history.clear();
    m_ahead.clear();
    m_pairs->show(-1, {});
    m_references->clear();
    m_references->hide();
    m_targetedBy->hide();
}

// Brings tree and table in line with the document after a step. The three in-place updates are
// tried in turn and the first that succeeds ends the work; only when none applies is the tree
// filled anew from the edited text, which is the costly way.
void EntityEditorPanel::refill(const EditPlace& place) {
    QTreeView* view = m_tree.view();
    EntityTreeModel* model = m_tree.model();
    if (view == nullptr || model == nullptr || !editing()) {
        return;
    }
    if (!place.status.isEmpty()) {
        setStatus(place.status + QStringLiteral("."));
    }
    if (updateInPlace(place) || appendInPlace(place) || removeInPlace(place)) {
        return;
    }
    // Classnames that were open stay open.
    const std::set<QString> open = openClassnames();
    // The tree is filled from the text as edited, not from the file on disk, so unsaved changes
    // show. The look-ups are made right after, because selectEntity below needs ordinals that
    // match the new rows.
    const std::string text = m_document.edits()->text();
    fileio::MemorySource source(text);
    std::vector<entities::TreeItem> items;
    m_tree.FillFrom(source, &items);
    indexEntities(items);
    reopenClassnames(open);
    // A step may name no entity (-1) or one that is no longer there; the table then follows
    // whatever the tree has selected.
    if (place.entity >= 0 && place.entity < static_cast<std::int64_t>(edits()->size())) {
        selectEntity(place.entity, place.pair);
    } else {
        showSelection();
    }
    enableButtons();
}

// Takes items produced by the fill that the tree shows now; items of an earlier fill would tie
// places to the wrong rows. The completions are renewed here as well, so they follow the
// classnames in the file.
void EntityEditorPanel::indexEntities(const std::vector<std::uintptr_t>& entityItems) {
    m_document.mapTree(*m_tree.model(), entityItems);
    QStringList completions;
    for (const std::string& classname : m_document.classnames()) {
        completions.push_back(toDisplay(classname));
    }
    m_classnames->setStringList(completions);
}

std::int64_t EntityEditorPanel::shownEntity() const {
    return m_shown;
}

// Reads the tree's current row and selection into m_shown, m_chosen and the table. Rows that
// belong to no entity count for nothing. Two or more entities go to showShared; otherwise the
// entity of the current row is shown, or an empty table when there is none.
void EntityEditorPanel::showSelection() {
    std::int64_t entity = -1;
    m_chosen.clear();
    if (QTreeView* view = m_tree.view(); view != nullptr && editing()) {
        entity = m_document.entityOf(m_tree.model()->entityOrdinalOf(view->currentIndex()));
        for (const QModelIndex& index : view->selectionModel()->selectedRows(0)) {
            if (const std::int64_t e = m_document.entityOf(m_tree.model()->entityOrdinalOf(index));
                e >= 0) {
                m_chosen.push_back(e);
            }
        }
        // Sorted so that unique can drop repeats: rows that lead to 7, 3 and 7 leave 3 and 7. Two
        // rows of one entity therefore do not count as several entities.
        std::sort(m_chosen.begin(), m_chosen.end());
        m_chosen.erase(std::unique(m_chosen.begin(), m_chosen.end()), m_chosen.end());
    }
    if (m_chosen.size() > 1) {
        showShared();
        return;
    }
    // Left empty for a single entity, because the selectionChanged handler takes a filled m_chosen
    // as the sign that several were shown.
    m_chosen.clear();
    m_shown = entity;
    m_pairs->show(entity, entity >= 0 ? edits()->copyPairsOf(static_cast<std::size_t>(entity))
                                      : std::vector<Pair>{});
    showTargetedBy();
    enableButtons();
}

// Must run after anything that changes editing(), m_shown, the selection or the history. Pair
// actions need an entity in the table, while entity actions accept what selectedEntities finds.
// Save stays enabled while editing, with or without changes.
void EntityEditorPanel::enableButtons() {
    const bool pairs = editing() && m_shown >= 0;
    for (QAction* each : m_pairActions) {
        each->setEnabled(pairs);
    }
    const bool entities = editing() && !selectedEntities().empty();
    for (QAction* each : m_entityActions) {
        each->setEnabled(entities);
    }
    m_paste->setEnabled(editing());
    m_back->setEnabled(editing() && !m_history.empty());
    m_forward->setEnabled(editing() && !m_ahead.empty());
    m_addEntity->setEnabled(editing());
    m_classname->setEnabled(editing());
    m_save->setEnabled(editing());
}

// Returns places in ascending order without repeats, and nothing while no file is being edited.
// The actions on entities rely on this order for their output.
std::vector<std::int64_t> EntityEditorPanel::selectedEntities() const {
    std::vector<std::int64_t> entities;
    QTreeView* view = m_tree.view();
    if (view == nullptr || !editing()) {
        return entities;
    }
    const auto add = [&](const QModelIndex& index) {
        if (const std::int64_t entity = m_document.entityOf(m_tree.model()->entityOrdinalOf(index));
            entity >= 0) {
            entities.push_back(entity);
        }
    };
    for (const QModelIndex& index : view->selectionModel()->selectedRows(0)) {
        add(index);
    }
    if (entities.empty() && m_shown >= 0) {
        // Nothing chosen in the tree: the entity the table shows, which the filter may hide.
        entities.push_back(m_shown);
    }
    std::sort(entities.begin(), entities.end());
    entities.erase(std::unique(entities.begin(), entities.end()), entities.end());
    return entities;
}

// Null while several entities are shown, as no single class then describes the table; users of the
// result must test for it.
const entities::ResolvedClass* EntityEditorPanel::shownClass() const {
    return m_pairs->shared() ? nullptr : m_document.classOf(m_shown);
}

// Gives the classname and the number the tree shows. Without a classname or a tree row it counts
// from one, so place 0 reads "entity #1". edits() is used unchecked: call this only while editing
// and with a place that exists.
QString EntityEditorPanel::nameOf(std::int64_t entity) const {
    const auto e = static_cast<std::size_t>(entity);
    const std::string classname(edits()->valueOf(e, "classname"));
    const std::int64_t ordinal = m_document.ordinalOf(entity);
    if (classname.empty() || ordinal < 0) {
        return QStringLiteral("entity #%1").arg(entity + 1);
    }
    const EntityTreeModel& model = *m_tree.model();
    const std::string_view number =
        model.tree().text(model.entityIndex().entityItem(static_cast<std::uint32_t>(ordinal)));
    return toDisplay(classname + " " + std::string(number));
}

// Called by the model when a cell's editor hands in its text. False means the text was not taken,
// true that it was taken or changed nothing. The work is done on a copy of the pairs, so a refusal
// leaves the entity untouched.
bool EntityEditorPanel::editPair(int row, int column, const std::string& bytes) {
    if (editing() && m_pairs->shared()) {
        return editShared(row, column, bytes);
    }
    if (!editing() || m_shown < 0) {
        return false;
    }
    std::vector<Pair> after = edits()->copyPairsOf(static_cast<std::size_t>(m_shown));
    // The row being typed lies just past the real ones: with four pairs in rows 0 to 3 it is row
    // 4. Only its key makes a pair; a value typed there fails the range test below.
    if (m_pairs->isProvisional(row) && column == EntityPairsModel::kKeyColumn &&
        row == static_cast<int>(after.size())) {
        return addTypedPair(std::move(after), bytes);
    }
    if (row < 0 || row >= static_cast<int>(after.size())) {
        return false;
    }
    Pair& pair = after[static_cast<std::size_t>(row)];
    std::string& cell = column == EntityPairsModel::kKeyColumn ? pair.key : pair.value;
    // A cell opened and left as it was keeps its bytes, even those the screen cannot show.
    if (fromDisplay(toDisplay(cell)) == bytes) {
        return true;
    }
    const std::string before = cell;
    cell = bytes;
    // Key and value are checked together, as they would stand after the change, whichever of the
    // two was typed.
    const PairRefusal refusal = entities::refusalOfPair(pair.key, pair.value);
    if (refusal != PairRefusal::None) {
        setStatus(QString::fromStdString(entities::refusalText(refusal)));
        return false;
    }
    const QString name = nameOf(m_shown);
    const QString text =
        column == EntityPairsModel::kKeyColumn
            ? QStringLiteral("Rename %1 to %2 in %3").arg(toDisplay(before), toDisplay(bytes), name)
            : QStringLiteral("Change %1 of %2").arg(toDisplay(pair.key), name);
    // The table is in the middle of closing its editor: the step runs right after.
    const std::int64_t entity = m_shown;
    // The place is captured by value, because the selection may have moved to another entity by
    // the time the step runs.
    QTimer::singleShot(0, this, [this, entity, after = std::move(after), row, text]() mutable {
        pushPairs(entity, std::move(after), row, row, text);
    });
    return true;
}

// Makes the typed key into a pair with an empty value, to be filled in as a second edit. A refused
// key adds nothing and gives its reason in the status line.
bool EntityEditorPanel::addTypedPair(std::vector<Pair> after, const std::string& key) {
    if (const PairRefusal refusal = entities::refusalOfPair(key, {});
        refusal != PairRefusal::None) {
        setStatus(QString::fromStdString(entities::refusalText(refusal)));
        return false;
    }
    after.push_back({key, {}});
    const int row = static_cast<int>(after.size()) - 1;
    const QString text = QStringLiteral("Add %1 to %2").arg(toDisplay(key), nameOf(m_shown));
    // The table is in the middle of closing its editor: the step runs right after.
    const std::int64_t entity = m_shown;
    QTimer::singleShot(0, this, [this, entity, after = std::move(after), row, text]() mutable {
        // The -1 says that before this step there was no such pair to return to; afterwards the
        // new last row is the place to show.
        pushPairs(entity, std::move(after), -1, row, text);
    });
    return true;
}

// The status is set after the change, so it replaces anything written there while the change was
// carried out.
void EntityEditorPanel::pushPairs(std::int64_t entity, std::vector<Pair> after, int pairBefore,
                                  int pairAfter, const QString& text) {
    m_document.setPairs(entity, std::move(after), pairBefore, pairAfter, text);
    setStatus(text + QStringLiteral("."));
}

// Opens an extra row for typing a key and changes no entity yet. The text typed comes back through
// editPair, which passes it to addTypedPair.
void EntityEditorPanel::addPair() {
    if (!editing() || m_shown < 0) {
        return;
    }
    const std::vector<Pair> pairs = edits()->copyPairsOf(static_cast<std::size_t>(m_shown));
    std::string key = "key";
    // Looks for a suggestion not yet in use: "key" first, then "key2", "key3" and so on. An entity
    // with key and key2 is offered key3.
    for (int n = 2;
         std::any_of(pairs.begin(), pairs.end(), [&](const Pair& pair) { return pair.key == key; });
         ++n) {
        key = "key" + std::to_string(n);
    }
    // The pair becomes a step once its key is typed; Esc leaves nothing behind.
    m_pairs->addProvisional(key);
    // The extra row follows the real pairs, so its index equals their count, the same position
    // editPair checks for.
    const QModelIndex cell =
        m_pairs->index(static_cast<int>(pairs.size()), EntityPairsModel::kKeyColumn);
    m_table->setCurrentIndex(cell);
    m_table->edit(cell);
    setStatus(QStringLiteral("Type the new key; Tab goes on to its value, Esc drops the pair."));
}

void EntityEditorPanel::deletePairs() {
    if (!editing() || m_shown < 0) {
        return;
    }
    // A set, because each selected cell of a row gives its own index; it also keeps the lowest row
    // first, which is used below.
    std::set<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedIndexes()) {
        rows.insert(index.row());
    }
    // With nothing selected, the current row stands in, so Delete works after moving about by
    // keyboard.
    if (rows.empty() && m_table->currentIndex().isValid()) {
        rows.insert(m_table->currentIndex().row());
    }
    if (rows.empty()) {
        setStatus(QStringLiteral("Select the pairs to delete first."));
        return;
    }
    const std::vector<Pair> before = edits()->copyPairsOf(static_cast<std::size_t>(m_shown));
    std::vector<Pair> after;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (rows.count(static_cast<int>(i)) == 0) {
            after.push_back(before[i]);
        }
    }
    const QString what = rows.size() == 1
                             ? toDisplay(before[static_cast<std::size_t>(*rows.begin())].key)
                             : QStringLiteral("%1 pairs").arg(rows.size());
    // The row to show next is the first one deleted, or the new last row if that is gone. Deleting
    // rows 1 and 3 of five gives 1; deleting row 4 of five gives 3; deleting them all gives -1, no
    // row.
    const int next = std::min(*rows.begin(), static_cast<int>(after.size()) - 1);
    pushPairs(m_shown, std::move(after), *rows.begin(), next,
              QStringLiteral("Delete %1 from %2").arg(what, nameOf(m_shown)));
}

// Swaps the current pair with its neighbour: -1 moves it up and 1 down. At either end of the list
// nothing happens and no step is made.
void EntityEditorPanel::movePair(int by) {
    if (!editing() || m_shown < 0 || !m_table->currentIndex().isValid()) {
        return;
    }
    std::vector<Pair> after = edits()->copyPairsOf(static_cast<std::size_t>(m_shown));
    const int row = m_table->currentIndex().row();
    const int to = row + by;
    if (to < 0 || to >= static_cast<int>(after.size())) {
        return;
    }
    std::swap(after[static_cast<std::size_t>(row)], after[static_cast<std::size_t>(to)]);
    // Read after the swap, so the pair that moved is found at its new row.
    const QString key = toDisplay(after[static_cast<std::size_t>(to)].key);
    pushPairs(
        m_shown, std::move(after), row, to,
        QStringLiteral("Move %1 %2 in %3")
            .arg(key, by < 0 ? QStringLiteral("up") : QStringLiteral("down"), nameOf(m_shown)));
}

// The classname is tested before anything is built, so an empty or refused one leaves the document
// alone. The classname is the first pair; defaults from the definitions follow it.
void EntityEditorPanel::addEntity(const std::string& classname) {
    if (!editing()) {
        return;
    }
    if (classname.empty()) {
        setStatus(QStringLiteral("Type the classname of the new entity first."));
        m_classname->setFocus();
        return;
    }
    if (const PairRefusal refusal = entities::refusalOfPair("classname", classname);
        refusal != PairRefusal::None) {
        setStatus(QString::fromStdString(entities::refusalText(refusal)));
        return;
    }
    const QString text = QStringLiteral("Add entity %1").arg(toDisplay(classname));
    std::vector<Pair> pairs = {{"classname", classname}};
    // The keys the definitions give a default, as level editors fill them in.
    if (const entities::ResolvedClass* known = m_document.findClass(classname)) {
        // A default is left out when it is empty, refused as a pair, or belongs to a classname
        // key, which is already set. If the definitions list a key twice, the first usable default
        // stays, so no key is added twice.
        for (const entities::KeyDefinition* key : known->keys) {
            const std::string name(key->name);
            const std::string value(key->defaultValue);
            if (!value.empty() && entities::roleOf(name) != entities::KeyRole::Classname &&
                entities::refusalOfPair(name, value) == PairRefusal::None &&
                std::none_of(pairs.begin(), pairs.end(),
                             [&](const Pair& pair) { return pair.key == name; })) {
                pairs.push_back({name, value});
            }
        }
    }
    m_document.addEntities({std::move(pairs)}, text);
    setStatus(text + QStringLiteral("."));
}

void EntityEditorPanel::duplicateEntities() {
    const std::vector<std::int64_t> selected = selectedEntities();
    if (!editing() || selected.empty()) {
        return;
    }
    std::vector<std::vector<Pair>> copies;
    // The pairs are copied out before anything is added, so each copy shows its entity as it stood
    // before the step.
    for (const std::int64_t e : selected) {
        copies.push_back(edits()->copyPairsOf(static_cast<std::size_t>(e)));
    }
    const QString text = selected.size() == 1
                             ? QStringLiteral("Duplicate %1").arg(nameOf(selected.front()))
                             : QStringLiteral("Duplicate %1 entities").arg(selected.size());
    m_document.addEntities(std::move(copies), text);
    setStatus(text + QStringLiteral("."));
}

void EntityEditorPanel::deleteEntities() {
    const std::vector<std::int64_t> selected = selectedEntities();
    if (!editing() || selected.empty()) {
        return;
    }
    // The text is made before the removal, because nameOf must still find the entity at its place.
    const QString text = selected.size() == 1
                             ? QStringLiteral("Delete %1").arg(nameOf(selected.front()))
                             : QStringLiteral("Delete %1 entities").arg(selected.size());
    m_document.removeEntities(selected, text);
    setStatus(text + QStringLiteral("."));
}

// Shows one entity in tree and table and, if a pair is given, makes it current. A place that does
// not exist changes nothing. The tree's map must be up to date, since the row is found through the
// entity's ordinal.
void EntityEditorPanel::selectEntity(std::int64_t entity, int pair) {
    QTreeView* view = m_tree.view();
    if (!editing() || view == nullptr || entity < 0 ||
        entity >= static_cast<std::int64_t>(edits()->size())) {
        return;
    }
    const std::int64_t ordinal = m_document.ordinalOf(entity);
    const QModelIndex index =
        ordinal >= 0 ? m_tree.model()->indexOfEntity(static_cast<std::uint32_t>(ordinal))
                     : QModelIndex();
    if (index.isValid()) {
        view->expand(index.parent());
        // Selecting a row that is already current and selected emits no signal, so showSelection
        // is called directly below; the pairs may have changed although the row did not.
        view->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view->scrollTo(index);
        showSelection();
    } else {
        // Hidden by the filter, or without lines: its pairs still show, and the actions take it.
        view->selectionModel()->clearSelection();
        // Set after the selection was cleared, because clearing it can run showSelection, which
        // would overwrite m_shown with the tree's current row.
        m_shown = entity;
        m_pairs->show(entity, edits()->copyPairsOf(static_cast<std::size_t>(entity)));
        showTargetedBy();
        enableButtons();
    }
    // -1 stands for no pair, and a row past the end is ignored, since the table may hold fewer
    // rows than the caller had in mind.
    if (pair >= 0 && pair < m_pairs->rowCount({})) {
        m_table->setCurrentIndex(m_pairs->index(pair, EntityPairsModel::kValueColumn));
    }
}

// Returns true only when the entities were written. The first attempt does not overwrite a file
// that changed on disk; it reports Changed, and only a Yes leads to the second attempt, which
// writes regardless.
bool EntityEditorPanel::save() {
    if (!editing()) {
        return false;
    }
    entities::SaveEntitiesResult result = m_document.write(false);
    if (result.outcome == entities::SaveEntitiesResult::Outcome::Changed) {
        const int answer = AfxGetDesktop().MessageBox(
            window(),
            "Another program changed the entities file [" + m_path +
                "] since it was read here.\n\nYes: overwrite it with the entities shown here.\n"
                "No: reload it and drop the edits made here.\nCancel: change nothing.",
            kSaveCaption, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        // Reloading counts as not saved and returns false although no edits remain. askToKeepEdits
        // allows for this.
        if (answer == IDNO) {
            const std::string path = m_path;
            open(path);
            setStatus(toDisplay("Reloaded [" + path + "]; the edits made here were dropped."));
            return false;
        }
        if (answer != IDYES) {
            setStatus(toDisplay(entities::saveEntitiesText(result, m_path)));
            return false;
        }
        result = m_document.write(true);
    }
    // A replaced file counts as written even when the outcome is not Saved; the status line still
    // gives the result's own text.
    const bool written =
        result.outcome == entities::SaveEntitiesResult::Outcome::Saved || result.replaced;
    setStatus(toDisplay(entities::saveEntitiesText(result, m_path)));
    if (!written) {
        AfxGetDesktop().MessageBox(window(), entities::saveEntitiesText(result, m_path),
                                   kSaveCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// True means the caller may go on, because nothing was unsaved or the edits were saved or dropped.
// False means it must stop, either by the user's wish or because saving failed.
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
        // save returns false after a reload too, but then no edits are left to lose, so the second
        // test lets the caller continue.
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

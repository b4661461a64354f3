/*
 * Runs the viewer window: a tree of a map's entities, an editor beside it, a list of problems
 * below and a filter row on top. OnInitDialog makes the editor and the problems list, then the
 * filter row and the layout, which need both, and fills the tree last. m_strBspPath and
 * m_strEntitiesPath name the map and the entity file that belongs to it: OpenMap sets them,
 * FillEntityTree reads the second and OnWriteNewMap needs both. Whatever would drop the shown
 * entities first goes through AskToKeepEdits, and a refusal there leaves the window as it was.
 */
#include "app/entity_view_dlg.h"

#include <algorithm>

#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>

#include <filesystem>

#include "app/dropped_files.h"
#include "app/entity_editor_panel.h"
#include "app/entity_filter_field.h"
#include "app/export_choice.h"
#include "app/export_stamps.h"
#include "app/full_path.h"
#include "app/map_member.h"
#include "app/map_of_any_variant.h"
#include "app/map_of_archive.h"
#include "app/new_map_follow_up.h"
#include "app/problem_place.h"
#include "app/undo_keys.h"
#include "app/window_texts.h"
#include "bsp/new_map_path.h"
#include "entities/entity_lines.h"
#include "entities/entity_text_file.h"
#include "entities/verify_entity_file.h"
#include "fileio/file_identity.h"
#include "platform/app_settings.h"
#include "platform/byte_text.h"
#include "platform/desktop.h"
#include "platform/dialog_band.h"
#include "platform/dialog_layout.h"
#include "platform/file_dialog.h"
#include "platform/path_field.h"
#include "platform/working_directory.h"
#include "report/status_sink.h"
#include "res/dialog_templates.h"
#include "res/resource.h"

namespace vantor::app {

using namespace vantor::platform;

namespace {

// The filter's row above the template's controls, laid out as the "BSP:" row beneath it.
constexpr int kFilterBandHeight = 16;
// These are dialog units, turned into pixels in addFilterField.
constexpr DialogRect kFilterLabel{4, 4, 17, 8};
constexpr DialogRect kFilterField{22, 1, 430, 14};

const QString kBesideSplitterKey = QStringLiteral("viewer/treeAndEditor");
const QString kBelowSplitterKey = QStringLiteral("viewer/entitiesAndProblems");
constexpr const char* kOpenMapCaption = "Open Map";
constexpr const char* kWriteMapCaption = "Write New Map";
// The export of a map opened here lies beside it under the name Extract gives it.
constexpr const char* kExportName = "entities.txt";

// The core's status texts go into the viewer's status line.
class ViewerStatus final : public StatusSink {
public:
    // Passes each text on as it comes. The callers here give it a function that overwrites one
    // string, so that the last text reported is the one they show.
    explicit ViewerStatus(std::function<void(const std::string&)> say) : m_say(std::move(say)) {}
    void status(const std::string& text) override { m_say(text); }

private:
    std::function<void(const std::string&)> m_say;
};

}  // namespace

// A global is built before main runs, and no Qt widget may be made before the application object
// exists. The widgets are therefore made in OnInitDialog and what it calls, not in the
// constructor.
CEntityViewDlg g_entityViewDlg;

CEntityViewDlg::CEntityViewDlg(CDialog* parent)
    : CDialog(res::entityViewDialogTemplate(), parent) {}

CEntityViewDlg::~CEntityViewDlg() = default;

// Ties the tree control to m_treeEntities and carries the path between its field and m_strBspPath.
// OpenMap relies on this when it calls UpdateData(FALSE) to put the new path in the field.
void CEntityViewDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ENTITY_TREE, m_treeEntities);
    DDX_Text(pDX, IDC_ENTITY_BSP_PATH, m_strBspPath);
}

// The order matters: the base class comes first, as the editor needs the tree control; the editor
// and the problems list come before addFilterField, whose layout places them; the handlers are set
// before FillEntityTree, so that the first fill already finds them.
BOOL CEntityViewDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_editor = new EntityEditorPanel(m_treeEntities, GetSafeHwnd());
    m_editor->setUndoStack(m_pUndoStack);
    // The problems list follows the edits and shows the place of the problem chosen.
    m_problems = new ProblemsList(GetSafeHwnd());
    // The keys are edited by the definitions the problems are checked against.
    m_editor->document().setDefinitions(m_problems->definitions());
    // The hand-over above happens once; this repeats it whenever the definitions change, so that
    // editor and problems list go by the same ones.
    m_problems->onDefinitionsChanged = [this] {
        if (m_editor) {
            m_editor->document().setDefinitions(m_problems->definitions());
        }
    };
    m_problems->onActivated = [this](std::int64_t entity, std::int64_t line) {
        showProblemPlace(*m_editor, m_treeEntities, entity, line);
    };
    // The check is passed as a call, not run here, so it looks at the entities as they are when it
    // runs rather than at the moment of the edit.
    m_editor->setChangedHandler(
        [this] { m_problems->checkSoon([this] { checkShownEntities(*m_problems, *m_editor); }); });
    DragAcceptFiles(TRUE);
    addFilterField();
    m_editor->setClearFilter([this] {
        if (m_findField) {
            m_findField->clear();
        }
    });
    addKeys();
    // Only an entity or one of its lines reveals the editor; a classname has ordinal -1 and leaves
    // it as it is. The connection belongs to the selection model of the view's present model, so
    // it would have to be made again if the view were given another model.
    QObject::connect(m_treeEntities.view()->selectionModel(), &QItemSelectionModel::currentChanged,
                     m_editor, [this](const QModelIndex& current) {
                         if (m_treeEntities.model()->entityOrdinalOf(current) >= 0) {
                             RevealEditor();
                         }
                     });
    FillEntityTree();
    // An open file without entities leaves no row to choose, and so no currentChanged that would
    // reveal the editor. Without an open file editing() is false and the editor stays hidden.
    if (m_editor && m_editor->editing() && m_treeEntities.model()->rowCount({}) == 0) {
        // Nothing to choose: the editor shows at once, for adding the first entity.
        RevealEditor();
    }
    m_shownBspPath = m_strBspPath;
    if (m_findField) {
        m_findField->setFocus(Qt::OtherFocusReason);
    }
    return TRUE;
}

// Window shortcuts work whichever child of the window has the focus, so saving and undoing do not
// depend on being in the editor.
void CEntityViewDlg::addKeys() {
    QDialog* window = GetSafeHwnd();
    const auto key = [&](QKeySequence sequence, std::function<void()> action) {
        auto* shortcut = new QShortcut(sequence, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, std::move(action));
    };
    key(QKeySequence::Save, [this] {
        if (m_editor) {
            m_editor->save();
        }
    });
    // A handler in m_runStep comes before the stack, which is then not touched here. With neither
    // set the keys do nothing.
    const auto step = [this](bool undo) {
        if (m_runStep) {
            m_runStep(undo);
        } else if (m_pUndoStack != nullptr) {
            undo ? m_pUndoStack->undo() : m_pUndoStack->redo();
        }
    };
    // step is copied into the shortcuts, since they run long after addKeys has returned and a
    // reference to the local would dangle.
    key(QKeySequence::Undo, [step] { step(true); });
    key(QKeySequence::Redo, [step] { step(false); });
    // A field with typing of its own keeps the keys for it.
    UndoKeyFilter::install(*window);
}

// Moves the focus from the filter field into the tree. Without a filter it stops at the first
// classname; with one it goes on to the first entity shown and, where it finds it, the line that
// matched.
void CEntityViewDlg::enterTree() {
    QTreeView* view = m_treeEntities.view();
    EntityTreeModel* model = m_treeEntities.model();
    if (view == nullptr || model == nullptr || model->rowCount({}) == 0) {
        return;
    }
    view->setFocus(Qt::OtherFocusReason);
    const QModelIndex classname = model->index(0, 0, {});
    QModelIndex target = classname;
    if (model->entityIndex().filtered() && model->rowCount(classname) > 0) {
        const QModelIndex entity = model->index(0, 0, classname);
        // The entity is the fallback when no line fits, as for a search such as "!target?", which
        // asks for entities without that key.
        target = entity;
        // The line that matched: one that holds the text, or for a search by key its key's line.
        std::string needle =
            entities::lowerAscii(m_findField ? fromDisplay(m_findField->text()) : std::string());
        const std::size_t mark = needle.find_first_of("=~?");
        // A search by key has its mark after a key without spaces. "target=door1" has the mark at
        // 6 and "target" before it, so it counts; "classname = light" has a space before the mark
        // at 10 and is looked for as plain text.
        const bool byKey = mark != std::string::npos && mark > 0 &&
                           needle.substr(0, mark).find(' ') == std::string::npos;
        if (byKey) {
            // Leaves the key as a line begins with it: "target=door1" becomes "target = ", and
            // "!target?", with the mark at 7, gives the 6 characters after the "!" and the same
            // result. The value is dropped, so the key's line is found whatever it holds.
            needle = needle.substr(needle.front() == '!' ? 1 : 0,
                                   needle.front() == '!' ? mark - 1 : mark) +
                     " = ";
        }
        for (int row = 0; row < model->rowCount(entity); ++row) {
            const QModelIndex line = model->index(row, 0, entity);
            const std::string text = fromDisplay(line.data().toString());
            // A key has to stand at the start of the line, or "target = " would also be found
            // inside "killtarget = "; plain text may stand anywhere.
            if (byKey ? text.starts_with(needle) : text.find(needle) != std::string::npos) {
                target = line;
                break;
            }
        }
        // A line is in sight only when both its classname and its entity are open.
        view->expand(classname);
        view->expand(entity);
    }
    // Choosing an entity or a line here also reveals the editor, through the currentChanged
    // connection made in OnInitDialog.
    view->selectionModel()->setCurrentIndex(
        target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(target);
}

// The question comes before anything is closed: a refusal leaves both window and editor as they
// are. The editor is closed before the base class ends the dialog.
void CEntityViewDlg::OnOK() {
    if (!AskToKeepEdits("BSP Entities", "closing the viewer")) {
        return;
    }
    if (m_editor) {
        m_editor->close();
    }
    CDialog::OnOK();
}

// Cancelling takes back no edits by itself, so it asks just as OnOK does.
void CEntityViewDlg::OnCancel() {
    if (!AskToKeepEdits("BSP Entities", "closing the viewer")) {
        return;
    }
    if (m_editor) {
        m_editor->close();
    }
    CDialog::OnCancel();
}

// Widens the window for the editor the first time it is needed. It does nothing once the editor is
// shown, nor when layOut gave up and left no grid.
void CEntityViewDlg::RevealEditor() {
    if (!m_editor || !m_editor->isHidden() || m_grid == nullptr) {
        return;
    }
    QDialog* window = GetSafeHwnd();
    // The editor gets the width it asks for, but no less than three quarters of the window's. A
    // window of 800 with a hint of 500 gets 600 more and asks for 1400, which fitToScreen receives
    // as the wanted size.
    const int room = std::max(m_editor->sizeHint().width(), window->width() * 3 / 4);
    m_editor->show();
    fitToScreen(*window, QSize(window->width() + room, window->height()));
    // Runs the layout now rather than at the next event, so that the splitter sizes read below are
    // those of the widened window.
    m_grid->activate();
    const auto settings = openSettings();
    // restoreState fails on an empty value, as on first use, and the sizes are then set here. The
    // second is what the first leaves over, so nothing is lost in rounding: 1001 is split into 600
    // and 401.
    if (m_besideSplitter &&
        !m_besideSplitter->restoreState(settings->value(kBesideSplitterKey).toByteArray())) {
        const int width = m_besideSplitter->width();
        m_besideSplitter->setSizes({width * 3 / 5, width - width * 3 / 5});
    }
    if (m_belowSplitter && m_problems &&
        !m_belowSplitter->restoreState(settings->value(kBelowSplitterKey).toByteArray())) {
        // Most of the height for the entities and their pairs; the problems get a few lines.
        const int height = m_belowSplitter->height();
        // A height of 500 gives 400 to the entities and 100 to the problems.
        m_belowSplitter->setSizes({height * 4 / 5, height - height * 4 / 5});
    }
    // The narrower tree keeps room for the names and places beside its texts.
    if (QTreeView* tree = m_treeEntities.view()) {
        // A viewport 600 wide gives this column 270. The text column is set to stretch and takes
        // the rest.
        tree->setColumnWidth(EntityTreeModel::kBesideColumn, tree->viewport()->width() * 9 / 20);
    }
}

// While the editor is hidden the side-by-side state describes only the tree; saving it then would
// overwrite the division the user chose. The lower splitter has no such condition.
void CEntityViewDlg::keepSplitters() {
    const auto settings = openSettings();
    if (m_besideSplitter && m_editor && !m_editor->isHidden()) {
        settings->setValue(kBesideSplitterKey, m_besideSplitter->saveState());
    }
    if (m_belowSplitter) {
        settings->setValue(kBelowSplitterKey, m_belowSplitter->saveState());
    }
}

// Null while no file is being edited. The pointer leads into the editor and is good only as long
// as the editor is.
EntityDocument* CEntityViewDlg::Document() const {
    return m_editor && m_editor->editing() ? &m_editor->document() : nullptr;
}

bool CEntityViewDlg::IsOpen() const {
    return GetSafeHwnd() != nullptr && GetSafeHwnd()->isVisible();
}

// False means the user kept the edits: the window still shows the old map and is only brought to
// the front. Otherwise the old editor is closed before Create builds the window again.
bool CEntityViewDlg::Show() {
    if (IsOpen() && !AskToKeepEdits("BSP Entities", "showing another map")) {
        GetSafeHwnd()->raise();
        return false;
    }
    if (m_editor) {
        m_editor->close();
    }
    Create();
    GetSafeHwnd()->raise();
    GetSafeHwnd()->activateWindow();
    return true;
}

// True means go on, which also holds without an editor, as there is nothing to lose then.
bool CEntityViewDlg::AskToKeepEdits(const std::string& caption, const std::string& doing) {
    return !m_editor || m_editor->askToKeepEdits(caption, doing);
}

// Equal paths settle it without asking the file system; isSameFile then catches one file named in
// two ways, such as by a relative and a full path.
bool CEntityViewDlg::HasUnsavedEditsOf(const std::string& path) const {
    return m_editor && m_editor->unsaved() &&
           (m_editor->path() == path || fileio::isSameFile(m_editor->path(), path));
}

// Adds the filter row to a dialog whose template does not have one. The band is made first, as it
// moves the template's controls down and gives the units for placing the new ones.
void CEntityViewDlg::addFilterField() {
    QDialog* window = GetSafeHwnd();
    const DialogBaseUnits units = addBandAbove(*this, kFilterBandHeight);
    auto* label = new QLabel(QStringLiteral("Find:"), window);
    QRect labelRect = units.toPixels(kFilterLabel);
    // The label is never narrower than its text needs, so a wide font does not cut it.
    labelRect.setWidth(std::max(labelRect.width(), label->sizeHint().width()));
    label->setGeometry(labelRect);
    auto* field = new EntityFilterField(window);
    m_findField = field;
    field->onEnterTree = [this] { enterTree(); };
    field->setObjectName(QStringLiteral("control%1").arg(IDC_ENTITY_FILTER));
    field->setGeometry(units.toPixels(kFilterField));
    field->setPlaceholderText(
        QStringLiteral("Text on a line, or key=value, key~text, key?, !key? (Ctrl+F; Esc "
                       "clears; Down goes to the first match)"));
    field->setClearButtonEnabled(true);
    // textChanged also fires when the field is cleared by code, so the editor's request to clear
    // the filter, set in OnInitDialog, takes this way to SetFilter as well.
    QObject::connect(field, &QLineEdit::textChanged, window,
                     [this](const QString& text) { m_treeEntities.SetFilter(fromDisplay(text)); });
    auto* find = new QShortcut(QKeySequence::Find, window);
    find->setContext(Qt::WindowShortcut);
    QObject::connect(find, &QShortcut::activated, field, [field] {
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
    });
    layOut(*label, *field);
}

// Replaces the template's fixed places by a grid: the find row, the path row and below them the
// splitters with Exit at their right. It needs m_editor and m_problems to exist already; one that
// does not is left out.
void CEntityViewDlg::layOut(QWidget& findLabel, QWidget& findField) {
    // The template's controls: Exit, the tree, the "BSP:" label and the map's path.
    QWidget* exit = GetTemplateItem(0);
    // Controls are fetched by their position in the template, so their order there must match
    // these numbers.
    QWidget* tree = GetTemplateItem(1);
    auto* bspLabel = qobject_cast<QLabel*>(GetTemplateItem(2));
    auto* bspPath = dynamic_cast<PathField*>(GetTemplateItem(3));
    // With a control absent or of another kind the template's places stay, and m_grid and the
    // splitters are not set; the methods that use them test for that.
    if (exit == nullptr || tree == nullptr || bspLabel == nullptr || bspPath == nullptr) {
        return;
    }
    QDialog* window = GetSafeHwnd();
    // Taken before the grid is installed, so that fitToScreen gets the template's size at the end
    // and not one the layout chose.
    const QSize first = window->size();
    keepSize(*exit);
    bspPath->setCutInTheMiddle(true);
    bspLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (auto* find = qobject_cast<QLabel*>(&findLabel)) {
        find->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    auto* grid = new QGridLayout(window);
    grid->addWidget(&findLabel, 1, 0);
    grid->addWidget(&findField, 1, 1, 1, 2);
    grid->addWidget(bspLabel, 2, 0);
    grid->addWidget(bspPath, 2, 1);
    // The map's own actions beside its path.
    grid->addWidget(addMapActions(), 2, 2, 1, 2);
    // The tree, the editor and the problems in splitters the user moves; where they stand is
    // kept for the next time.
    m_besideSplitter = new QSplitter(Qt::Horizontal, window);
    m_besideSplitter->setObjectName(QStringLiteral("treeAndEditor"));
    // Keeps a pane from being dragged down to nothing, where it would be hard to find again.
    m_besideSplitter->setChildrenCollapsible(false);
    m_besideSplitter->addWidget(tree);
    // The editor stands beside the tree from the first entity chosen on; until then the tree
    // has the window as before.
    if (m_editor) {
        // Hidden explicitly before it is added, as a splitter shows its children along with itself
        // unless they were hidden so.
        m_editor->hide();
        m_besideSplitter->addWidget(m_editor);
        // Extra width is shared 3 to 2, the same proportion RevealEditor falls back to.
        m_besideSplitter->setStretchFactor(0, 3);
        m_besideSplitter->setStretchFactor(1, 2);
    }
    m_belowSplitter = new QSplitter(Qt::Vertical, window);
    m_belowSplitter->setObjectName(QStringLiteral("entitiesAndProblems"));
    m_belowSplitter->setChildrenCollapsible(false);
    m_belowSplitter->addWidget(m_besideSplitter);
    if (m_problems) {
        m_belowSplitter->addWidget(m_problems);
        // Only the upper pane has a stretch factor, so a taller window gives its height to the
        // entities and not to the problems.
        m_belowSplitter->setStretchFactor(0, 1);
    }
    grid->addWidget(m_belowSplitter, 3, 0, 2, 3);
    grid->addWidget(exit, 3, 3, Qt::AlignBottom);
    const auto settings = openSettings();
    // Only the lower splitter is restored here; the other waits for RevealEditor, since the editor
    // is still hidden.
    m_belowSplitter->restoreState(settings->value(kBelowSplitterKey).toByteArray());
    for (QSplitter* each : {m_besideSplitter.data(), m_belowSplitter.data()}) {
        // Connected after the restore, so that setting up the window does not write the settings
        // back.
        QObject::connect(each, &QSplitter::splitterMoved, window, [this] { keepSplitters(); });
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    m_grid = grid;
    fitToScreen(*window, first);
    RememberGeometry("viewer");
}

QWidget* CEntityViewDlg::addMapActions() {
    QDialog* window = GetSafeHwnd();
    auto* bar = new QToolBar(window);
    bar->setObjectName(QStringLiteral("viewerActions"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* open = bar->addAction(QStringLiteral("Open Map..."), window, [this] { OnOpenMap(); });
    open->setObjectName(QStringLiteral("openMap"));
    // The shortcut belongs to the action, so Ctrl+O and the button both end in OnOpenMap.
    open->setShortcut(QKeySequence::Open);
    open->setShortcutContext(Qt::WindowShortcut);
    open->setToolTip(QStringLiteral("Open a map of any variant and edit its entities (Ctrl+O)"));
    QAction* write =
        bar->addAction(QStringLiteral("Write New Map..."), window, [this] { OnWriteNewMap(); });
    write->setObjectName(QStringLiteral("writeNewMap"));
    write->setToolTip(
        QStringLiteral("Write the map the entities came from anew with the entities shown here"));
    return bar;
}

// The status line belongs to the editor, so without an editor the text is dropped.
void CEntityViewDlg::say(const std::string& text) {
    if (m_editor) {
        m_editor->setStatus(toDisplay(text));
    }
}

// A map that cannot be read is reported before the user is asked about edits, and until that
// question is answered nothing has changed. From there on the window turns to the new map even
// when its entities cannot be shown. The result tells whether they are.
bool CEntityViewDlg::OpenMap(const std::string& map) {
    const MapOfAnyVariant variant = readMapVariant(map);
    if (!variant.readable) {
        say(variant.message);
        return false;
    }
    if (!AskToKeepEdits(kOpenMapCaption, "opening another map")) {
        return false;
    }
    const std::string target = (std::filesystem::path(folderOfMap(map)) / kExportName).string();
    const ExportChoice choice = chooseExport(GetSafeHwnd(), target, map, kOpenMapCaption);
    // The choice may show an export that is already there, make one, or show none. Only when one
    // is made does its success replace the answer, and its last status text the choice's.
    bool show = choice.show;
    std::string status = choice.status;
    if (choice.exportIt) {
        ViewerStatus sink([&status](const std::string& text) { status = text; });
        const CWaitCursor wait;
        show = exportEntitiesOf(variant, map, target, sink).written;
        if (show) {
            // Noted only after a successful write, so that a failed export is not taken for this
            // map's.
            rememberExport(target, map);
        }
    }
    m_strBspPath = map;
    m_shownBspPath = map;
    // An empty path marks a map without entities to show; OnWriteNewMap refuses to go on with it.
    m_strEntitiesPath = show ? target : "";
    UpdateData(FALSE);
    FillEntityTree();
    // Said after the fill, so that no text set during it covers this one.
    say(status);
    return show;
}

void CEntityViewDlg::OnOpenMap() {
    CFileDialog dialog(TRUE, "*.BSP", nullptr, OFN_HIDEREADONLY,
                       "BSP Files (*.BSP)|*.BSP|Map Archives (*.PK3)|*.PK3|All Files (*)|*|",
                       GetSafeHwnd());
    // Starts in the folder of the map on show, if there is one.
    if (!m_strBspPath.empty()) {
        dialog.m_ofn.initialDirectory = folderOfMap(m_strBspPath);
    }
    // A file dialog may change the process's working directory, on which relative paths depend.
    // The keeper stands before DoModal and lasts until the method returns.
    const WorkingDirectoryKeeper keeper;
    if (dialog.DoModal() != IDOK) {
        return;
    }
    // No map comes back when the choice leads to none; the reason, if one is given, goes to the
    // status line and the window keeps its present map.
    if (const std::optional<std::string> map = mapOfChoice(
            GetSafeHwnd(), dialog.GetPathName(), [this](const std::string& why) { say(why); })) {
        OpenMap(*map);
    }
}

// Goes through its checks from the map to the edits, the entity text and the file to be written,
// and leaves at the first that fails or is declined. Nothing is written to the new map before all
// have passed.
void CEntityViewDlg::OnWriteNewMap() {
    if (m_strBspPath.empty() || m_strEntitiesPath.empty()) {
        say("Open a map first: the new map is the map the entities came from, written anew.");
        return;
    }
    // The map is read again rather than remembered from OpenMap, so one that has since gone or
    // changed is noticed here.
    const MapOfAnyVariant variant = readMapVariant(m_strBspPath);
    if (!variant.readable) {
        say(variant.message);
        return;
    }
    // The new map is built from the entity file on disk, not from the editor, so edits not yet
    // saved would be left out of it. The question therefore comes before the file is checked.
    if (!AskToKeepEdits(kWriteMapCaption, "writing the new map")) {
        return;
    }
    const std::string newMap = newMapPathOf(m_strBspPath);
    const entities::VerifyResult check = entities::VerifyEntityFile(m_strEntitiesPath);
    // A file that cannot be read ends the matter, while errors in its text only lead to the
    // question below.
    if (!check.readable()) {
        say(entities::readFailureText(check.readError));
        return;
    }
    // A map whose text fails the check is one the engine cannot load: written only when asked.
    if (check.hasError && MessageBox(kInsertQuestion, kWriteMapCaption,
                                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        say(insertDeclinedText(m_strEntitiesPath, newMap));
        return;
    }
    // The new map's path is not in sight here: a file already there is replaced only when asked.
    std::error_code error;
    // As with the question before, MB_DEFBUTTON2 makes No the default, so a hasty Enter replaces
    // nothing.
    if (std::filesystem::exists(newMap, error) &&
        MessageBox("The file [" + newMap + "] exists. Replace it with the new map?",
                   kWriteMapCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        say("The new map was not written: [" + newMap + "] is as it was.");
        return;
    }
    const CWaitCursor wait;
    std::string status;
    ViewerStatus sink([&status](const std::string& text) { status = text; });
    const bsp::RebuildOutcome outcome =
        rebuildWithEntities(variant, m_strBspPath, m_strEntitiesPath, newMap, sink);
    // The sink has left its last text in status, which here tells why the rebuild did not finish.
    if (!outcome.finished) {
        say(status);
        return;
    }
    // A map of an archive: the sentence that the archive keeps its own map names the new one.
    const std::string more = followNewMap(m_strBspPath, newMap);
    // For a map that is a plain file the new path is added in brackets, as the status alone does
    // not name it.
    say(variant.member ? status + more : status + " [" + newMap + "]" + more);
}

// Accepts a drop only when it is one map and nothing else: no refusal from the sorting, a map
// found and no entity file beside it.
bool CEntityViewDlg::OnDragFiles(const std::vector<std::string>& files) {
    const DroppedFiles dropped = sortDroppedFiles(files);
    return dropped.refusal.empty() && !dropped.map.empty() && dropped.entities.empty();
}

void CEntityViewDlg::OnDragRefused(const std::vector<std::string>& /*files*/) {
    say("Drop one map here to edit its entities.");
}

// Applies the same test as the drag, so that a drop reaching this method by another way is held to
// the same rule.
void CEntityViewDlg::OnDropFiles(const std::vector<std::string>& files) {
    if (OnDragFiles(files)) {
        OpenMap(sortDroppedFiles(files).map);
    }
}

// Also called with an empty m_strEntitiesPath, after a map whose entities are not shown. The
// problems are checked at once here, not through checkSoon, so that the list fits the new file
// when the method returns.
void CEntityViewDlg::FillEntityTree() {
    const CWaitCursor wait;
    if (m_editor) {
        // The editor reads the file once and the tree is filled from what it read.
        m_editor->open(m_strEntitiesPath);
        if (m_problems) {
            checkShownEntities(*m_problems, *m_editor);
        }
    } else {
        m_treeEntities.FillFrom(m_strEntitiesPath);
    }
}

}  // namespace vantor::app

/*
 * Ties the main window's controls to its members and commands. OnInitDialog prepares the window
 * once; from then on a button, a key or a menu entry leads to a handler, mostly through kCommands,
 * with the base dialog taking what the table does not. Paths, status and classname live in members
 * that UpdateData copies to and from the controls, so a handler sees typed text only after
 * UpdateData(TRUE). Both ways of ending the dialog pass through closeViewer, which can keep the
 * window open.
 */
#include "app/bsp_editor_dlg.h"
#include "app/map_of_archive.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>

#include "app/about_dlg.h"
#include "app/entity_view_dlg.h"
#include "app/undo_keys.h"
#include "app/window_layouts.h"
#include "platform/byte_text.h"
#include "platform/desktop.h"
#include "platform/dialog_window.h"
#include "platform/file_dialog.h"
#include "platform/working_directory.h"
#include "res/dialog_templates.h"
#include "res/icon.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace vantor::app {

using namespace vantor::platform;

namespace {

// A new button or notification needs a row here; without one OnCommand passes it on to the base
// class.
constexpr CommandEntry<CBspEditorDlg> kCommands[] = {
    {IDC_BROWSE_BSP, BN_CLICKED, &CBspEditorDlg::OnBrowseBsp},
    {IDC_EXTRACT_ENTITIES, BN_CLICKED, &CBspEditorDlg::OnExtractEntities},
    {IDC_VERIFY_ENTITIES, BN_CLICKED, &CBspEditorDlg::OnVerifyEntities},
    {IDC_NEW_BSP_PATH, EN_KILLFOCUS, &CBspEditorDlg::OnKillfocusNewBspPath},
    {IDC_BROWSE_ENTITIES, BN_CLICKED, &CBspEditorDlg::OnBrowseEntities},
    {IDC_VIEW_ENTITIES, BN_CLICKED, &CBspEditorDlg::OnViewEntities},
    {IDC_VERIFY, BN_CLICKED, &CBspEditorDlg::OnVerify},
    {IDC_INSERT_ENTITIES, BN_CLICKED, &CBspEditorDlg::OnInsertEntities},
    {IDC_CLASSNAMES, CBN_EDITCHANGE, &CBspEditorDlg::OnEditchangeClassnames},
    {IDC_PURGE, BN_CLICKED, &CBspEditorDlg::OnPurge},
    {IDC_REFRESH, BN_CLICKED, &CBspEditorDlg::OnRefresh},
};

constexpr UINT kOpenFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;

}  // namespace

CBspEditorDlg::CBspEditorDlg(CDialog* parent)
    : CDialog(res::mainDialogTemplate(), parent), m_hIcon(res::LoadIcon(IDR_MAINFRAME)) {}

// One list serves both directions: UpdateData(TRUE) fills the strings from the controls,
// UpdateData(FALSE) writes them back.
void CBspEditorDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CLASSNAMES, m_comboClassnames);
    DDX_Control(pDX, IDC_VERIFY_ENTITIES, m_btnVerifyEntities);
    DDX_Control(pDX, IDC_PURGE, m_btnPurge);
    DDX_Control(pDX, IDC_VERIFY, m_btnVerify);
    DDX_Control(pDX, IDC_VIEW_ENTITIES, m_btnViewEntities);
    DDX_Control(pDX, IDC_INSERT_ENTITIES, m_btnInsertEntities);
    DDX_Control(pDX, IDC_EXTRACT_ENTITIES, m_btnExtractEntities);
    DDX_Control(pDX, IDC_BROWSE_ENTITIES, m_btnBrowseEntities);
    DDX_Control(pDX, IDC_BROWSE_BSP, m_btnBrowseBsp);
    DDX_Text(pDX, IDC_ENTITIES_PATH, m_strEntitiesPath);
    DDX_Text(pDX, IDC_NEW_BSP_PATH, m_strNewBspPath);
    DDX_Text(pDX, IDC_BSP_PATH, m_strBspPath);
    DDX_Text(pDX, IDC_STATUS, m_strStatus);
    DDX_CBString(pDX, IDC_CLASSNAMES, m_strClassname);
}

// The classname box alone is built as a column combo box; nullptr for any other control means that
// none is supplied here.
QWidget* CBspEditorDlg::CreateControl(const ControlTemplate& control, QWidget* parent) {
    if (control.id == IDC_CLASSNAMES) {
        return new controls::CColumnComboBox(parent);
    }
    return nullptr;
}

BOOL CBspEditorDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Follows the base call because it already uses the combo box through its bound member.
    m_comboClassnames->InitColumns(2, 0, false, 0xF000);
    layOutMainWindow(*this);
    RememberGeometry("main");
    addAboutEntry();
    GetSafeHwnd()->setWindowIcon(m_hIcon);
    DragAcceptFiles(TRUE);
    addShortcuts();
    // One start file of the three is enough. The window is the timer's context, so the call is
    // dropped if the window is destroyed before the timer fires.
    if (!m_strStartBsp.empty() || !m_strStartEntities.empty() || !m_strStartEdit.empty()) {
        // The probe's box belongs over the window, so the files are taken once it shows.
        QTimer::singleShot(0, GetSafeHwnd(), [this] { OpenStartFiles(); });
    }
    return TRUE;
}

void CBspEditorDlg::addAboutEntry() {
    // A window's system menu cannot be extended here; the entry goes into the window's own
    // context menu instead, and F1 opens the box too.
    const std::string text = res::LoadString(IDS_ABOUTBOX);
    QDialog* window = GetSafeHwnd();
    // An empty string resource leaves out the menu entry, while F1 below works regardless.
    if (!text.empty()) {
        auto* about = new QAction(toDisplay(text), window);
        QObject::connect(about, &QAction::triggered, window,
                         [this] { OnSysCommand(IDM_ABOUTBOX); });
        window->addAction(about);
        window->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), window);
    help->setContext(Qt::WindowShortcut);
    QObject::connect(help, &QShortcut::activated, window, [this] { OnSysCommand(IDM_ABOUTBOX); });
}

void CBspEditorDlg::addShortcuts() {
    QDialog* window = GetSafeHwnd();
    // The loop variable is copied into each lambda by "undo = undo"; a reference to it would
    // dangle once the loop is over.
    for (const auto& [keys, undo] :
         {std::pair{QKeySequence::Undo, true}, std::pair{QKeySequence::Redo, false}}) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window,
                         [this, undo = undo] { runStep(undo); });
    }
    // Inside a field with typing of its own Ctrl+Z undoes the typing, as everywhere on the
    // desktop; elsewhere it reaches the window.
    UndoKeyFilter::install(*window);
    m_btnPurge.GetSafeHwnd()->setToolTip(
        QStringLiteral("Removes every entity of the classname from the entities file; Ctrl+Z "
                       "puts them back, Ctrl+Shift+Z removes them again."));
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), IDC_BROWSE_BSP,
                "Choose the original map (Ctrl+O)");
    addShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), IDC_BROWSE_ENTITIES,
                "Choose the entities file (Ctrl+Shift+O)");
    // Ctrl+Q clicks the IDOK button instead of closing the window directly, so that it leaves the
    // same way as the mouse.
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), IDOK, "Close the window (Ctrl+Q)");
    addShortcut(QKeySequence(Qt::Key_F5), IDC_REFRESH,
                "Count the classnames of the entities file again (F5)");
}

// When buttonId names no button, neither the tip nor the key is set up. The button is also the
// connection's context, so the captured pointer is not used after the button is gone.
void CBspEditorDlg::addShortcut(const QKeySequence& keys, int buttonId, const char* tip) {
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(buttonId));
    if (button == nullptr) {
        return;
    }
    button->setToolTip(QString::fromLatin1(tip));
    auto* shortcut = new QShortcut(keys, GetSafeHwnd());
    shortcut->setContext(Qt::WindowShortcut);
    // As a click: a disabled button does nothing.
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled()) {
            button->click();
        }
    });
}

// The table is tried first; the base class sees a command only when no row took it.
bool CBspEditorDlg::OnCommand(int id, int notification) {
    return dispatchCommand(kCommands, *this, id, notification) ||
           CDialog::OnCommand(id, notification);
}

void CBspEditorDlg::OnSysCommand(UINT nID) {
    // The mask clears the low bits of nID alone, so IDM_ABOUTBOX must have those bits clear itself
    // or the comparison could not succeed.
    if ((nID & SC_COMMAND_MASK) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout(this);
        dlgAbout.DoModal();
    }
    // Moving, closing and the rest belong to the window manager.
}

// Without the base call the dialog does not end, so a refusal in closeViewer keeps the window
// open. OnCancel follows the same rule.
void CBspEditorDlg::OnOK() {
    if (closeViewer()) {
        CDialog::OnOK();
    }
}

void CBspEditorDlg::OnCancel() {
    if (closeViewer()) {
        CDialog::OnCancel();
    }
}

// The question comes before the destruction: on a refusal the viewer and its edits stay as they
// are.
bool CBspEditorDlg::closeViewer() {
    if (!g_entityViewDlg.AskToKeepEdits("VantorBSPEditor", "quitting")) {
        return false;
    }
    g_entityViewDlg.DestroyWindow();
    return true;
}

// UpdateData(FALSE) writes every bound string, not the status alone. Text typed into a path field
// since the last UpdateData(TRUE) would be replaced by the older member, so a caller that needs it
// reads the controls first.
void CBspEditorDlg::SetStatus(const std::string& text) {
    m_strStatus = text;
    UpdateData(FALSE);
}

void CBspEditorDlg::OnBrowseBsp() {
    CFileDialog dialog(TRUE, "*.BSP", nullptr, kOpenFlags,
                       "Vantor BSP Files (*.BSP)|*.BSP|Map Archives (*.PK3)|*.PK3|", GetSafeHwnd());
    dialog.m_ofn.initialDirectory = browseFolder(m_strBspPath);
    // Lives to the end of the function, so it spans both the dialog and the handling of the chosen
    // file.
    const WorkingDirectoryKeeper keeper;
    if (dialog.DoModal() != IDOK) {
        return;
    }
    // A choice may yield no map; the paths then stay as they were, and the callback puts any
    // reason given into the status line.
    if (const std::optional<std::string> map =
            mapOfChoice(GetSafeHwnd(), dialog.GetPathName(),
                        [this](const std::string& why) { SetStatus(why); })) {
        ChooseBspFile(*map);
    }
}

void CBspEditorDlg::OnBrowseEntities() {
    CFileDialog dialog(TRUE, "*.TXT", nullptr, kOpenFlags, "Vantor Entity Files (*.TXT)|*.TXT|",
                       GetSafeHwnd());
    dialog.m_ofn.initialDirectory = browseFolder(m_strEntitiesPath);
    const WorkingDirectoryKeeper keeper;
    if (dialog.DoModal() != IDOK) {
        return;
    }
    ChooseEntitiesFile(dialog.GetPathName());
}

void CBspEditorDlg::OnViewEntities() {
    shellOpen(m_strEntitiesPath);
}

// Takes typed text into the members as soon as the field is left, so that a later
// UpdateData(FALSE) writes back the new path and not the old one.
void CBspEditorDlg::OnKillfocusNewBspPath() {
    UpdateData(TRUE);
}

// Typing a classname starts nothing; the text reaches m_strClassname with the next
// UpdateData(TRUE).
void CBspEditorDlg::OnEditchangeClassnames() {}

void CBspEditorDlg::OnRefresh() {
    CensusClassnames();
}

void CBspEditorDlg::OnPurge() {
    PurgeClassname();
}

}  // namespace vantor::app

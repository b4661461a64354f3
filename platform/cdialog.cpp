/*
 * Runs a dialog from template to result. createWindow builds the widgets and calls OnInitDialog,
 * whose data exchange fills them from the members; OnOK runs the exchange the other way and then
 * ends the dialog. DestroyWindow is the single way down, shared by DoModal, the destructor and a
 * repeated Create.
 */
#include "platform/cdialog.h"

#include <QApplication>
#include <QDialog>

#include "platform/desktop.h"
#include "platform/dialog_builder.h"
#include "platform/dialog_layout.h"
#include "platform/dialog_window.h"

namespace vantor::platform {

CDialog::CDialog(const DialogTemplate& dialogTemplate, CDialog* parent)
    : m_template(dialogTemplate), m_parent(parent) {}

CDialog::~CDialog() {
    DestroyWindow();
}

bool CDialog::createWindow() {
    // Comes first because it saves the old window's geometry under m_geometryKey, which is cleared
    // further down.
    DestroyWindow();
    QWidget* owner = m_parent != nullptr ? m_parent->GetSafeHwnd() : nullptr;
    if (owner == nullptr) {
        owner = QApplication::activeModalWidget();
    }
    m_window = std::make_unique<DialogWindow>(*this, owner);
    m_controls = buildDialog(
        m_template, *m_window,
        [this](const ControlTemplate& control, QWidget* parent) {
            return CreateControl(control, parent);
        },
        &m_items);
    // These resets stand before OnInitDialog, which may call EndDialog, DragAcceptFiles or
    // RememberGeometry; done later, they would wipe what it set.
    m_modalResult = 0;
    m_acceptFiles = false;
    m_geometryKey = nullptr;
    OnInitDialog();
    return true;
}

INT_PTR CDialog::DoModal() {
    createWindow();
    // The dialog may have ended itself while it set up.
    const int result = m_modalResult != 0 ? m_modalResult : AfxGetDesktop().RunModal(*m_window);
    // EndDialog normally stored the result already; a window that closed without it leaves 0, and
    // then RunModal's answer counts.
    if (m_modalResult == 0) {
        m_modalResult = result;
    }
    DestroyWindow();
    return m_modalResult;
}

bool CDialog::Create() {
    createWindow();
    m_window->show();
    return true;
}

void CDialog::DestroyWindow() {
    if (!m_window) {
        return;
    }
    if (m_geometryKey != nullptr) {
        saveWindowGeometry(*m_window, m_geometryKey);
    }
    m_window->detach();
    // Both lookups hold plain pointers, so they are emptied along with the window, and GetDlgItem
    // answers null from then on.
    m_controls.clear();
    m_items.clear();
    m_window.reset();
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    if (!m_window) {
        return FALSE;
    }
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

QWidget* CDialog::GetDlgItem(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

QWidget* CDialog::GetTemplateItem(std::size_t index) const {
    return index < m_items.size() ? m_items[index] : nullptr;
}

void CDialog::RememberGeometry(const char* key) {
    // Only the pointer is kept, so key must outlive the window, as a string literal does.
    // createWindow clears it, so the call belongs in OnInitDialog or later.
    m_geometryKey = key;
    if (m_window) {
        restoreWindowGeometry(*m_window, key);
    }
}

QDialog* CDialog::GetSafeHwnd() const {
    return m_window.get();
}

int CDialog::MessageBox(const std::string& text, const std::string& caption, UINT type) {
    return AfxGetDesktop().MessageBox(m_window.get(), text, caption, type);
}

void CDialog::BeginWaitCursor() {
    AfxGetDesktop().BeginWaitCursor();
}

void CDialog::EndWaitCursor() {
    AfxGetDesktop().EndWaitCursor();
}

void CDialog::EndDialog(int result) {
    // Stored even without a window and before done runs, so a nonzero result set in OnInitDialog
    // makes DoModal skip the modal loop.
    m_modalResult = result;
    if (m_window) {
        m_window->done(result);
    }
}

bool CDialog::OnCommand(int id, int notification) {
    if (notification != BN_CLICKED) {
        return false;
    }
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

void CDialog::DragAcceptFiles(BOOL accept) {
    m_acceptFiles = accept != FALSE;
    if (m_window) {
        m_window->setAcceptDrops(m_acceptFiles);
        if (m_acceptFiles) {
            m_window->takeFileDropsFromControls();
        }
    }
}

bool CDialog::OnDragFiles(const std::vector<std::string>& /*files*/) {
    return false;
}

void CDialog::OnDragRefused(const std::vector<std::string>& /*files*/) {}

void CDialog::OnDropFiles(const std::vector<std::string>& /*files*/) {}

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

BOOL CDialog::OnInitDialog() {
    // An override that leaves this out shows unfilled controls, and control objects bound through
    // DDX_Control stay unbound.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (UpdateData(TRUE)) {
        EndDialog(IDOK);
    }
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

QWidget* CDialog::CreateControl(const ControlTemplate& /*control*/, QWidget* /*parent*/) {
    return nullptr;
}

}  // namespace vantor::platform

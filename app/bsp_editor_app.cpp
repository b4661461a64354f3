#include "app/bsp_editor_app.h"

#include "app/bsp_editor_dlg.h"

namespace vantor::app {

CBspEditorApp theApp;

platform::BOOL CBspEditorApp::InitInstance() {
    // Control containers and three-dimensional controls are the platform's own on Qt.
    CBspEditorDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return platform::FALSE;
}

}  // namespace vantor::app

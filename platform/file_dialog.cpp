/*
 * Carries a file-open request from construction to the desktop: null strings become empty, m_ofn
 * stays public so it can still be changed before DoModal, and a path is stored only on IDOK.
 */
#include "platform/file_dialog.h"

namespace vantor::platform {

CFileDialog::CFileDialog(BOOL /*openFileDialog*/, const char* defaultExtension,
                         const char* fileName, UINT flags, const char* filter, QWidget* parent)
    : m_parent(parent) {
    m_ofn.defaultExtension = defaultExtension ? defaultExtension : "";
    m_ofn.fileName = fileName ? fileName : "";
    m_ofn.flags = flags;
    m_ofn.filter = filter ? filter : "";
}

INT_PTR CFileDialog::DoModal() {
    const auto chosen = AfxGetDesktop().GetOpenFileName(m_parent, m_ofn);
    if (!chosen) {
        return IDCANCEL;
    }
    m_pathName = *chosen;
    return IDOK;
}

}  // namespace vantor::platform

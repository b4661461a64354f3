#pragma once

#include <string>

#include "platform/desktop.h"

namespace vantor::platform {

class CWnd;

// The file-open dialog: prepared with the framework's arguments, shown through the desktop.
class CFileDialog {
public:
    CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, UINT flags,
                const char* filter, QWidget* parent = nullptr);

    INT_PTR DoModal();
    std::string GetPathName() const { return m_pathName; }

    FileDialogRequest m_ofn;

private:
    QWidget* m_parent;
    std::string m_pathName;
};

}  // namespace vantor::platform

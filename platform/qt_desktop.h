/*
 * Declares the desktop that asks a real user through Qt; its one piece of state is the wait cursor
 * depth, shared by the cursor calls and the dialogs.
 */
#pragma once

#include "platform/desktop.h"

namespace vantor::platform {

// The desktop of a real session: QMessageBox, QFileDialog, QDesktopServices and the override
// cursor.
class QtDesktop : public Desktop {
public:
    int MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   UINT type) override;
    std::optional<std::string> GetOpenFileName(QWidget* owner,
                                               const FileDialogRequest& request) override;
    bool ShellOpen(const std::string& file, int showCommand, OpenFailureHandler onFailure) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    int RunModal(QDialog& window) override;
    std::optional<std::uint32_t> ChooseColor(QWidget* owner, std::uint32_t initial) override;

private:
    // Begins not yet ended, never below zero; above zero, dialogs show an arrow.
    int m_waitDepth = 0;
};

}  // namespace vantor::platform

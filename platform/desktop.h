#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/window_constants.h"

class QDialog;
class QWidget;

namespace vantor::platform {

// What a file-open dialog is asked for: the framework's arguments, the filter as
// "description|pattern|" pairs.
struct FileDialogRequest {
    std::string defaultExtension;
    std::string fileName;
    UINT flags = 0;
    std::string filter;
    std::string initialDirectory;
};

// Said by the desktop's opener after it started and failed: what failed, as a phrase.
using OpenFailureHandler = std::function<void(const std::string& failure)>;

// The desktop services the windows use: message boxes, the file-open dialog, the shell's open,
// the wait cursor and running a modal dialog. The program uses the Qt desktop; tests script one.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Shows a modal box with the single OK button (IDOK), or with Yes and No for MB_YESNO
    // (IDYES or IDNO; MB_DEFBUTTON2 makes No the default, which Esc and the close box answer
    // too), or with Yes, No and Cancel for MB_YESNOCANCEL (Cancel answers Esc and the close box).
    virtual int MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                           UINT type) = 0;
    // The full path of the chosen file, or none when the user cancels.
    virtual std::optional<std::string> GetOpenFileName(QWidget* owner,
                                                       const FileDialogRequest& request) = 0;
    // Asks the desktop to open file with its associated program; false when the desktop has no
    // program to hand it to. When the opener starts but fails later, onFailure is called on the
    // user-interface thread with what failed; the call returns before that.
    virtual bool ShellOpen(const std::string& file, int showCommand,
                           OpenFailureHandler onFailure) = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Runs a dialog window modally until it ends; returns its result.
    virtual int RunModal(QDialog& window) = 0;
    // The colour dialog, opened at initial (0xRRGGBB): the colour chosen, or none on cancel.
    virtual std::optional<std::uint32_t> ChooseColor(QWidget* owner, std::uint32_t initial) = 0;
};

// The desktop in force for the whole process.
Desktop& AfxGetDesktop();

// Puts a desktop in force for its lifetime, then the previous one again.
class DesktopScope {
public:
    explicit DesktopScope(Desktop& desktop);
    ~DesktopScope();
    DesktopScope(const DesktopScope&) = delete;
    DesktopScope& operator=(const DesktopScope&) = delete;

private:
    Desktop* m_previous;
};

// The answer a box gets when it is dismissed without a choice: its default button.
int defaultAnswer(UINT type);

// The wait cursor for one scope.
class CWaitCursor {
public:
    CWaitCursor() { AfxGetDesktop().BeginWaitCursor(); }
    ~CWaitCursor() { AfxGetDesktop().EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

}  // namespace vantor::platform

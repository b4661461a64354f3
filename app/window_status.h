#pragma once

#include "app/bsp_editor_dlg.h"
#include "report/status_sink.h"

namespace vantor::app {

// The core's status texts go into the main window's status line, each shown as it comes.
class WindowStatus final : public StatusSink {
public:
    explicit WindowStatus(CBspEditorDlg& dialog) : m_dialog(dialog) {}
    void status(const std::string& text) override { m_dialog.SetStatus(text); }

private:
    CBspEditorDlg& m_dialog;
};

}  // namespace vantor::app

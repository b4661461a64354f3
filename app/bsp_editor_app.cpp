/*
 * Turns the command line into either an exit code or three start paths, then runs the main window
 * modally with those paths. ParseCommandLine has to come before InitInstance, because the paths
 * pass between them in the application's members.
 */
#include "app/bsp_editor_app.h"

#include <cstdio>

#include "app/bsp_editor_dlg.h"
#include "app/editor_command_line.h"
#include "vantor_version.h"

namespace vantor::app {

namespace {

// As the command-line tool, for a command line it cannot use.
constexpr int kUsageError = 64;

}  // namespace

CBspEditorApp theApp;

// A number ends the program with that exit code: 0 after help or the version, 64 after a usage
// error. An empty result lets the start go on.
std::optional<int> CBspEditorApp::ParseCommandLine() {
    const EditorCommandLine line = parseEditorCommandLine(m_arguments);
    switch (line.action) {
        case EditorCommandLine::Action::Help:
            std::fputs(editorHelp().c_str(), stdout);
            return 0;
        case EditorCommandLine::Action::Version:
            std::fputs("vantor-bsp-editor " VANTOR_VERSION "\n", stdout);
            return 0;
        case EditorCommandLine::Action::UsageError:
            std::fprintf(
                stderr,
                "vantor-bsp-editor: %s\nUsage: vantor-bsp-editor [MAP [ENTITIES]] | --edit MAP\n",
                line.error.c_str());
            return kUsageError;
        case EditorCommandLine::Action::Run:
            break;
    }
    m_strStartBsp = line.map;
    m_strStartEntities = line.entities;
    m_strStartEdit = line.edit;
    return std::nullopt;
}

platform::BOOL CBspEditorApp::InitInstance() {
    // Control containers and three-dimensional controls are the platform's own on Qt.
    CBspEditorDlg dlg;
    // The paths must be set before DoModal: OnInitDialog tests them to decide whether to open
    // files.
    dlg.m_strStartBsp = m_strStartBsp;
    dlg.m_strStartEntities = m_strStartEntities;
    dlg.m_strStartEdit = m_strStartEdit;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return platform::FALSE;
}

}  // namespace vantor::app

#pragma once

#include <optional>
#include <string>

#include "platform/cwinapp.h"

namespace vantor::app {

class CBspEditorApp : public platform::CWinApp {
public:
    // Runs the main window modally; FALSE, so that the program ends when it closes.
    platform::BOOL InitInstance() override;
    // Help, the version and usage errors end the program before any window; a map and an
    // entities file are kept for the window to take.
    std::optional<int> ParseCommandLine() override;

private:
    std::string m_strStartBsp;
    std::string m_strStartEntities;
    std::string m_strStartEdit;
};

extern CBspEditorApp theApp;

}  // namespace vantor::app

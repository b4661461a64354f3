#pragma once

#include "platform/cwinapp.h"

namespace vantor::app {

class CBspEditorApp : public platform::CWinApp {
public:
    // Runs the main window modally; FALSE, so that the program ends when it closes.
    platform::BOOL InitInstance() override;
};

extern CBspEditorApp theApp;

}  // namespace vantor::app

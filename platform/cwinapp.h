#pragma once

#include "platform/window_constants.h"

namespace vantor::platform {

class CDialog;

// The application object: the program has one, with static storage duration; the framework's
// main routine finds it and runs its InitInstance.
class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // FALSE ends the program at once, without a message loop.
    virtual BOOL InitInstance() { return FALSE; }

    CDialog* m_pMainWnd = nullptr;
};

CWinApp* AfxGetApp();

// Whether a window can be shown at all: a display, or a Qt platform chosen by hand.
bool displayAvailable();

// The program's main routine: starts Qt with the real desktop and runs the application object.
// Without a display it says so in one sentence and answers 1.
int AfxWinMain(int argc, char** argv);

}  // namespace vantor::platform

#pragma once

#include <optional>
#include <string>
#include <vector>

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

    // Runs before the window system starts, with m_arguments set: an exit status ends the
    // program there (help, a usage error), none goes on to InitInstance.
    virtual std::optional<int> ParseCommandLine() { return std::nullopt; }

    CDialog* m_pMainWnd = nullptr;
    // The program's arguments after its name, as bytes.
    std::vector<std::string> m_arguments;
};

CWinApp* AfxGetApp();

// Whether a window can be shown at all: a display, or a Qt platform chosen by hand.
bool displayAvailable();

// The program's main routine: hands the arguments to the application object, starts Qt with the
// real desktop and runs it. Without a display it says so in one sentence and answers 1.
int AfxWinMain(int argc, char** argv);

}  // namespace vantor::platform

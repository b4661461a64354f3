/*
 * Links the application object, which registers itself on construction, to the main routine.
 * Arguments are parsed before the display check, so a command line that ends there works without a
 * display. Qt and the desktop are up before InitInstance runs.
 */
#include "platform/cwinapp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "platform/qt_desktop.h"

namespace vantor::platform {
namespace {

CWinApp*& theApplication() {
    // Set up on first call, so an application object in another source file can register during
    // static initialisation.
    static CWinApp* application = nullptr;
    return application;
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

CWinApp::CWinApp() {
    theApplication() = this;
}

CWinApp::~CWinApp() {
    if (theApplication() == this) {
        theApplication() = nullptr;
    }
}

CWinApp* AfxGetApp() {
    return theApplication();
}

bool displayAvailable() {
    return isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (app != nullptr) {
        // With argc 0 the range is empty; with argc 3 it holds two arguments.
        app->m_arguments.assign(argv + std::min(argc, 1), argv + argc);
        if (const std::optional<int> exitCode = app->ParseCommandLine()) {
            return *exitCode;
        }
    }
    if (!displayAvailable()) {
        std::fputs(
            "vantor-bsp-editor: there is no display to show the window on (neither DISPLAY nor "
            "WAYLAND_DISPLAY is set); run it on a desktop, or use the command-line tool "
            "vantor-bsp for the same work.\n",
            stderr);
        return 1;
    }
    // The arguments are the application's: Qt sees the program's name alone, so that a file
    // named like one of Qt's options stays a file.
    static int qtArgc = 1;
    static char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication application(qtArgc, qtArgv);
    QtDesktop desktop;
    // Locals go in reverse order: the desktop leaves force before it is destroyed, and both before
    // QApplication.
    const DesktopScope scope(desktop);
    if (app != nullptr) {
        // The answer is not used: the exit status is 0 either way.
        app->InitInstance();
    }
    return 0;
}

}  // namespace vantor::platform

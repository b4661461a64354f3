/*
 * Keeps one process-wide pointer to the desktop in force, which scopes swap and restore.
 */
#include "platform/desktop.h"

#include "platform/qt_desktop.h"

namespace vantor::platform {
namespace {

Desktop*& currentDesktop() {
    static Desktop* desktop = nullptr;
    return desktop;
}

}  // namespace

Desktop& AfxGetDesktop() {
    if (currentDesktop() == nullptr) {
        // Built only when first needed, then kept until the program exits.
        static QtDesktop fallback;
        return fallback;
    }
    return *currentDesktop();
}

int defaultAnswer(UINT type) {
    if ((type & MB_TYPEMASK) == MB_YESNOCANCEL) {
        // Dismissed without a choice, the box changes nothing.
        return IDCANCEL;
    }
    if ((type & MB_TYPEMASK) != MB_YESNO) {
        return IDOK;
    }
    return (type & MB_DEFBUTTON2) != 0 ? IDNO : IDYES;
}

// The previous desktop is read before it is replaced, so nested scopes must end in reverse order.
DesktopScope::DesktopScope(Desktop& desktop) : m_previous(currentDesktop()) {
    currentDesktop() = &desktop;
}

DesktopScope::~DesktopScope() {
    currentDesktop() = m_previous;
}

}  // namespace vantor::platform

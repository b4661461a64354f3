/*
 * Binds control objects to widgets through a QPointer, which turns null when Qt deletes the
 * widget.
 */
#include "platform/cwnd.h"

namespace vantor::platform {

bool CWnd::Attach(QWidget* widget) {
    m_widget = widget;
    return widget != nullptr;
}

BOOL CWnd::EnableWindow(BOOL enable) {
    if (!m_widget) {
        return FALSE;
    }
    const BOOL wasDisabled = m_widget->isEnabled() ? FALSE : TRUE;
    m_widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    return m_widget && m_widget->isEnabled() ? TRUE : FALSE;
}

bool CButton::Attach(QWidget* widget) {
    // A null or wrong widget never reaches the base Attach, so an earlier binding stays.
    return qobject_cast<QPushButton*>(widget) != nullptr && CWnd::Attach(widget);
}

}  // namespace vantor::platform

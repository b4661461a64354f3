#include "platform/dialog_window.h"

#include <QEvent>

#include "platform/cdialog.h"

namespace vantor::platform {

DialogWindow::DialogWindow(CDialog& dialog, QWidget* parent) : QDialog(parent), m_dialog(&dialog) {}

void DialogWindow::notify(int id, int notification) {
    if (m_dialog != nullptr) {
        m_dialog->OnCommand(id, notification);
    }
}

void DialogWindow::reject() {
    notify(IDCANCEL, BN_CLICKED);
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const QVariant id = watched->property("controlId");
        if (id.isValid()) {
            notify(id.toInt(), EN_KILLFOCUS);
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vantor::platform

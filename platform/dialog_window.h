#pragma once

#include <QDialog>

namespace vantor::platform {

class CDialog;

// The Qt window of a running dialog: sends its controls' notifications, Esc and the close box
// to the dialog object.
class DialogWindow : public QDialog {
public:
    DialogWindow(CDialog& dialog, QWidget* parent);

    // The window is going: notifications stop.
    void detach() { m_dialog = nullptr; }
    void notify(int id, int notification);

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CDialog* m_dialog;
};

}  // namespace vantor::platform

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

    // Sends drags of files over any control to the window's own handlers.
    void takeFileDropsFromControls();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool takesDrop(QDropEvent& event) const;

    CDialog* m_dialog;
    bool m_dragTaken = false;
};

}  // namespace vantor::platform

#pragma once

#include <QObject>

namespace vantor::app {

// Lets the window's Undo and Redo keys through a field that has no typing of its own to take
// back or put again (a read-only field, or one with nothing typed), so that they work wherever
// the focus is; a field with typing keeps the keys for it, as everywhere on the desktop.
class UndoKeyFilter : public QObject {
public:
    using QObject::QObject;

    // Watches every text field of window, the combo boxes' fields included.
    static void install(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vantor::app

#include "app/undo_keys.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace vantor::app {

void UndoKeyFilter::install(QWidget& window) {
    auto* filter = new UndoKeyFilter(&window);
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        edit->installEventFilter(filter);
    }
    // A combo box hands the keys to its field itself, past the field's filters.
    for (QComboBox* combo : window.findChildren<QComboBox*>()) {
        combo->installEventFilter(filter);
    }
}

bool UndoKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride) {
        return false;
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (auto* combo = qobject_cast<QComboBox*>(watched)) {
        edit = combo->lineEdit();
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (edit == nullptr) {
        return false;
    }
    const bool undo = key->matches(QKeySequence::Undo);
    const bool redo = key->matches(QKeySequence::Redo);
    if (!undo && !redo) {
        return false;
    }
    const bool ownTyping =
        !edit->isReadOnly() && (undo ? edit->isUndoAvailable() : edit->isRedoAvailable());
    if (ownTyping) {
        return false;
    }
    // Not taken by the field: the window's shortcut gets the key.
    event->ignore();
    return true;
}

}  // namespace vantor::app

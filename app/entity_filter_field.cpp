/*
 * Intercepts unmodified Escape while there is text and unmodified Down while onEnterTree is set;
 * QLineEdit handles the rest, so Escape in an empty field and Down without a handler get its usual
 * treatment.
 */
#include "app/entity_filter_field.h"

#include <QKeyEvent>

namespace vantor::app {

EntityFilterField::EntityFilterField(QWidget* parent) : QLineEdit(parent) {}

void EntityFilterField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        !text().isEmpty()) {
        clear();
        event->accept();
        return;
    }
    // Enter stays the Exit button's, as anywhere in the viewer.
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier && onEnterTree) {
        onEnterTree();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace vantor::app

/*
 * Waits in a widget's event filter for its first paint event, runs the callback once, before the
 * widget handles that paint, and then schedules its own deletion.
 */
#include "app/first_paint_watch.h"

#include <utility>

#include <QEvent>
#include <QWidget>

namespace vantor::app {

FirstPaintWatch::FirstPaintWatch(QWidget* watched, std::function<void()> onPaint)
    : QObject(watched), m_onPaint(std::move(onPaint)) {
    watched->installEventFilter(this);
}

bool FirstPaintWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && m_onPaint) {
        // Emptied before the call, so a paint that arrives while onPaint runs does not call it
        // again.
        const std::function<void()> onPaint = std::exchange(m_onPaint, nullptr);
        watched->removeEventFilter(this);
        onPaint();
        deleteLater();
    }
    return false;
}

}  // namespace vantor::app

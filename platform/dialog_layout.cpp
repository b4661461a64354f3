#include "platform/dialog_layout.h"

#include <algorithm>

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include "platform/app_settings.h"

namespace vantor::platform {
namespace {

QString geometryKey(const char* key) {
    return QStringLiteral("windows/") + QString::fromLatin1(key);
}

QRect availableArea(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QSize withinScreen(const QWidget& window, QSize size) {
    const QRect area = availableArea(window);
    if (area.isEmpty()) {
        return size;
    }
    return size.boundedTo(area.size()).expandedTo(window.minimumSize().boundedTo(area.size()));
}

}  // namespace

void keepSize(QWidget& control) {
    const QSize size = control.geometry().size().expandedTo(control.sizeHint());
    control.setFixedSize(size);
}

void fitToScreen(QWidget& window, QSize first) {
    window.setMinimumSize(0, 0);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (QLayout* layout = window.layout()) {
        layout->activate();
        window.setMinimumSize(layout->minimumSize().boundedTo(availableArea(window).size()));
    }
    window.resize(withinScreen(window, first.expandedTo(window.minimumSize())));
}

void saveWindowGeometry(const QWidget& window, const char* key) {
    // The place of the frame, as move() takes it back.
    openSettings()->setValue(geometryKey(key), QRect(window.pos(), window.size()));
}

void restoreWindowGeometry(QWidget& window, const char* key) {
    const QVariant kept = openSettings()->value(geometryKey(key));
    if (!kept.canConvert<QRect>()) {
        return;
    }
    const QRect rect = kept.toRect();
    if (rect.isEmpty()) {
        return;
    }
    window.resize(withinScreen(window, rect.size()));
    const QRect area = availableArea(window);
    if (area.isEmpty() || area.contains(rect.topLeft())) {
        window.move(rect.topLeft());
    }
}

}  // namespace vantor::platform

#include "platform/dialog_layout.h"

#include <algorithm>

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/app_settings.h"

namespace vantor::platform {
namespace {

QString geometryKey(const char* key) {
    return QStringLiteral("windows/") + QString::fromLatin1(key);
}

// Room for the frame the window manager will put around a window it has not framed yet: the
// frame of a window already on the screen when there is one, else a usual title bar and border.
QMargins frameAllowance(const QWidget& window) {
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && other->windowHandle() != nullptr) {
            const QMargins frame = other->windowHandle()->frameMargins();
            if (!frame.isNull()) {
                return frame;
            }
        }
    }
    if (window.windowHandle() != nullptr && !window.windowHandle()->frameMargins().isNull()) {
        return window.windowHandle()->frameMargins();
    }
    constexpr int kBorder = 4;
    constexpr int kTitleBar = 28;
    return {kBorder, kTitleBar, kBorder, kBorder};
}

QRect availableArea(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return {};
    }
    // The frame must fit as well as the window.
    return screen->availableGeometry().marginsRemoved(frameAllowance(window));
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
    // Qt's own record, which knows the frame the window manager puts around the window.
    openSettings()->setValue(geometryKey(key), window.saveGeometry());
}

void restoreWindowGeometry(QWidget& window, const char* key) {
    const QByteArray kept = openSettings()->value(geometryKey(key)).toByteArray();
    if (kept.isEmpty() || !window.restoreGeometry(kept)) {
        return;
    }
    // Qt brings a window that would be off every screen back onto one; a screen that has become
    // smaller since must not get a window larger than itself.
    window.resize(withinScreen(window, window.size()));
}

}  // namespace vantor::platform

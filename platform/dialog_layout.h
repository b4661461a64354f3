#pragma once

#include <QSize>

class QWidget;

namespace vantor::platform {

// A control that keeps its size while the window stretches: the template's, or what its text
// needs when that is more.
void keepSize(QWidget& control);

// Hands the window from the template's fixed size over to its layout: it can be made smaller
// down to what its controls need, larger at will, and opens at its first size, but never
// larger than the available area of its screen.
void fitToScreen(QWidget& window, QSize first);

// The window's size and place, kept across runs under key; a place off every screen is not
// taken back, and the size stays within the screen.
void saveWindowGeometry(const QWidget& window, const char* key);
void restoreWindowGeometry(QWidget& window, const char* key);

}  // namespace vantor::platform

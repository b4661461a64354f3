#pragma once

#include <QWidget>
#include <memory>

namespace vantor::test {

// Gives a top-level window the keyboard focus on the offscreen platform and waits until the
// application reports it; false if it never does.
bool focusWindow(QWidget& window, QWidget& focus);

// Lets posted events (show, move, activation) run.
void settle();

}  // namespace vantor::test

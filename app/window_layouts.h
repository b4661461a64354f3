#pragma once

namespace vantor::platform {
class CDialog;
}

namespace vantor::app {

// Lays the main window's template controls out in Qt layouts that keep the template's groups,
// rows and order: the path fields and the status line stretch, the buttons keep their size.
void layOutMainWindow(platform::CDialog& dialog);

}  // namespace vantor::app

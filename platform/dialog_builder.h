#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/dialog_template.h"

#include <QString>

class QWidget;

namespace vantor::platform {

class DialogWindow;

using ControlFactory = std::function<QWidget*(const ControlTemplate&, QWidget* parent)>;

// Sets the window up as the template says and creates its controls in tab order; a factory
// that answers null leaves the control to the standard widget of its kind. Returns the
// controls that have an id.
// Every control, those without an id too, is put into items in template order when given.
std::map<int, QWidget*> buildDialog(const DialogTemplate& dialog, DialogWindow& window,
                                    const ControlFactory& factory,
                                    std::vector<QWidget*>* items = nullptr);

// The text a static control shows: "&" marks a mnemonic unless SS_NOPREFIX, "&&" stands for "&".
QString staticText(const char* text, UINT style);

}  // namespace vantor::platform

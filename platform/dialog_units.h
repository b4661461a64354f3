#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include "platform/dialog_template.h"

namespace vantor::platform {

// The dialog font: the template's face when the system has it, else the closest sans face
// at the template's size.
QFont dialogFont(const DialogTemplate& dialog);

// Horizontal base unit: the average width of A-Z a-z; vertical: the font's height.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;

    static DialogBaseUnits of(const QFont& font);

    int toPixelsX(int dialogUnits) const;
    int toPixelsY(int dialogUnits) const;
    QRect toPixels(const DialogRect& rect) const;
    QSize toPixels(int width, int height) const;
};

}  // namespace vantor::platform

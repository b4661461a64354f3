#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include "platform/dialog_template.h"

namespace vantor::platform {

// The dialog font: the desktop's, so that the windows follow the user's choice of face and
// size; the template's dialog units are counted in it.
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

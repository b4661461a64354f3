/*
 * Makes room above a dialog's controls by moving them down and setting a taller window size.
 */
#include "platform/dialog_band.h"

#include <QDialog>

#include "platform/cdialog.h"

namespace vantor::platform {

DialogBaseUnits addBandAbove(CDialog& dialog, int height) {
    QDialog* window = dialog.GetSafeHwnd();
    if (window == nullptr) {
        return {};
    }
    const DialogTemplate& form = dialog.Template();
    const DialogBaseUnits units = DialogBaseUnits::of(dialogFont(form));
    const QPoint shift(0, units.toPixelsY(height));
    // Direct children only: deeper widgets move with their parents and would otherwise be shifted
    // twice.
    for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        control->move(control->pos() + shift);
    }
    window->setFixedSize(units.toPixels(form.width, form.height + height));
    return units;
}

}  // namespace vantor::platform

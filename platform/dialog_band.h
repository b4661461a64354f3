#pragma once

#include "platform/dialog_units.h"

namespace vantor::platform {

class CDialog;

// Room for controls of the program's own above a running dialog's template controls: the
// window grows by height dialog units and every control moves down by as much, so that the
// template's controls keep their places relative to each other. Answers the window's base units
// for placing the new controls inside the band (dialog unit rows 0 to height); zero units when
// the dialog has no window.
DialogBaseUnits addBandAbove(CDialog& dialog, int height);

}  // namespace vantor::platform

/*
 * Hands out the layouts of the program's dialogs as references to constants, one function per
 * dialog.
 */
#pragma once

#include "platform/dialog_template.h"

namespace vantor::res {

const platform::DialogTemplate& mainDialogTemplate();        // 102
const platform::DialogTemplate& aboutDialogTemplate();       // 100
const platform::DialogTemplate& entityViewDialogTemplate();  // 129

}  // namespace vantor::res

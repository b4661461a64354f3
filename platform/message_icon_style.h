#pragma once

#include "platform/window_constants.h"
#include "report/message_box_text.h"

namespace vantor::platform {

// The message box style bits of a core box's icon.
constexpr UINT iconStyle(MessageIcon icon) {
    return icon == MessageIcon::Exclamation ? MB_ICONEXCLAMATION : MB_ICONINFORMATION;
}

}  // namespace vantor::platform

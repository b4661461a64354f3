/*
 * Hands the caller a new per-user settings object in INI format; QSettings writes pending changes
 * when it is destroyed.
 */
#include "platform/app_settings.h"

namespace vantor::platform {

std::unique_ptr<QSettings> openSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("vantor"),
                                       QStringLiteral("vantor-bsp-editor"));
}

}  // namespace vantor::platform

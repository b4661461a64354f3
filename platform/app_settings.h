#pragma once

#include <memory>

#include <QSettings>

namespace vantor::platform {

// The program's settings, kept across runs in the user's configuration folder (tests point
// QSettings at a scratch folder first).
std::unique_ptr<QSettings> openSettings();

}  // namespace vantor::platform

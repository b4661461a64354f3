#pragma once

#include <string>

#include <QString>

class QWidget;

namespace vantor::platform {

// Texts are byte strings; the screen shows them decoded. A control remembers the bytes it was
// given, so that reading back a text the user did not change gives those bytes again, even
// when they are not valid in the locale's encoding.
QString toDisplay(const std::string& bytes);
std::string fromDisplay(const QString& text);

void rememberBytes(QWidget& control, const std::string& bytes, const QString& shown);
std::string bytesOf(const QWidget& control, const QString& shown);

}  // namespace vantor::platform

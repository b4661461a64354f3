#include "platform/dialog_units.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStringList>

namespace vantor::platform {
namespace {

// Rounded like the system's MulDiv, for non-negative and negative values alike.
int mulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace

QFont dialogFont(const DialogTemplate& /*dialog*/) {
    // The desktop's own font, as the message boxes and every other program use it: the
    // template's face is one few systems have, and its size ignores the user's choice.
    return QApplication::font();
}

DialogBaseUnits DialogBaseUnits::of(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

int DialogBaseUnits::toPixelsX(int dialogUnits) const {
    return mulDiv(dialogUnits, x, 4);
}

int DialogBaseUnits::toPixelsY(int dialogUnits) const {
    return mulDiv(dialogUnits, y, 8);
}

QRect DialogBaseUnits::toPixels(const DialogRect& rect) const {
    const int left = toPixelsX(rect.x);
    const int top = toPixelsY(rect.y);
    return QRect(QPoint(left, top),
                 QPoint(toPixelsX(rect.x + rect.width) - 1, toPixelsY(rect.y + rect.height) - 1));
}

QSize DialogBaseUnits::toPixels(int width, int height) const {
    return {toPixelsX(width), toPixelsY(height)};
}

}  // namespace vantor::platform

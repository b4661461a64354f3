/*
 * Converts between byte strings and Qt text, and keeps a control's bytes and the text shown for
 * them as two dynamic properties on the widget.
 */
#include "platform/byte_text.h"

#include <QByteArray>
#include <QVariant>
#include <QWidget>

namespace vantor::platform {
namespace {
constexpr const char* kBytesProperty = "vantorBytes";
constexpr const char* kShownProperty = "vantorShown";
}  // namespace

QString toDisplay(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string fromDisplay(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

void rememberBytes(QWidget& control, const std::string& bytes, const QString& shown) {
    control.setProperty(kBytesProperty,
                        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    control.setProperty(kShownProperty, shown);
}

std::string bytesOf(const QWidget& control, const QString& shown) {
    const QVariant remembered = control.property(kShownProperty);
    // The bytes hold only for the exact text they were remembered with; after an edit the
    // comparison fails and the new text is encoded instead.
    if (remembered.isValid() && remembered.toString() == shown) {
        return control.property(kBytesProperty).toByteArray().toStdString();
    }
    return fromDisplay(shown);
}

}  // namespace vantor::platform

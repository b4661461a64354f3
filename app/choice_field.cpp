/*
 * Fills a combo box with a key's listed values, keeping the bare value as item data so that
 * reading and setting never depend on the text shown.
 */
#include "app/choice_field.h"

#include <string>

#include "platform/byte_text.h"

namespace vantor::app {

using platform::toDisplay;

ChoiceField::ChoiceField(std::span<const entities::KeyChoice> choices, QWidget* parent)
    : QComboBox(parent) {
    setObjectName(QStringLiteral("choiceField"));
    for (const entities::KeyChoice& choice : choices) {
        const QString value = toDisplay(std::string(choice.value));
        // Label "Red" with value "1" shows as "Red (1)"; without a label it is just "1".
        const QString shown =
            choice.label.empty()
                ? value
                : QStringLiteral("%1 (%2)").arg(toDisplay(std::string(choice.label)), value);
        addItem(shown, value);
    }
    m_listed = count();
}

QString ChoiceField::value() const {
    return currentData().toString();
}

void ChoiceField::setValue(const QString& value) {
    // The unlisted value of an earlier setValue goes.
    while (count() > m_listed) {
        // An unlisted value is inserted at the front, so index 0 is the one to remove.
        removeItem(0);
    }
    int at = findData(value);
    if (at < 0) {
        insertItem(0, value, value);
        at = 0;
    }
    setCurrentIndex(at);
}

}  // namespace vantor::app

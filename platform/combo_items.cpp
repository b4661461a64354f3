/*
 * Stores each combo box entry's original bytes as item data beside its decoded text, so that
 * reading and prefix search work on the bytes and not on what the screen shows.
 */
#include "platform/combo_items.h"

#include <algorithm>

#include <QByteArray>
#include <QComboBox>

#include "entities/ascii_case.h"
#include "platform/byte_text.h"

namespace vantor::platform {
namespace {

constexpr int kBytesRole = Qt::UserRole + 1;

bool beginsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    // The size test comes first because std::equal reads prefix.size() characters of text: "ab"
    // against "abc" stops here.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return entities::asciiLower(a) == entities::asciiLower(b);
           });
}

}  // namespace

void addComboItem(QComboBox& combo, const std::string& bytes) {
    combo.addItem(toDisplay(bytes));
    // addItem appends, so the new entry is the last one.
    combo.setItemData(combo.count() - 1,
                      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), kBytesRole);
}

std::string comboItemBytes(const QComboBox& combo, int index) {
    const QVariant bytes = combo.itemData(index, kBytesRole);
    // An entry added without bytes falls back to its shown text; stored empty bytes still count as
    // valid.
    return bytes.isValid() ? bytes.toByteArray().toStdString() : fromDisplay(combo.itemText(index));
}

int findComboPrefix(const QComboBox& combo, const std::string& prefix) {
    for (int i = 0; i < combo.count(); ++i) {
        // With entries "light" and "Func_wall", the prefix "func" gives 1.
        if (beginsWithIgnoringCase(comboItemBytes(combo, i), prefix)) {
            return i;
        }
    }
    return -1;
}

}  // namespace vantor::platform

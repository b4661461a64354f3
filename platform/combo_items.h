#pragma once

#include <string>

class QComboBox;

namespace vantor::platform {

// A combo box entry keeps its string's bytes beside the text it shows.
void addComboItem(QComboBox& combo, const std::string& bytes);
std::string comboItemBytes(const QComboBox& combo, int index);

// The first entry whose string begins with prefix, ASCII letters compared ignoring case; -1 if
// none. Every entry begins with the empty prefix.
int findComboPrefix(const QComboBox& combo, const std::string& prefix);

}  // namespace vantor::platform

#pragma once

#include <string>

namespace vantor {

// The icon of a message box, by what the box says; the window maps it to its own constants.
enum class MessageIcon { Exclamation, Information };

// A message box the window shows; the tool prints its text.
struct MessageBoxText {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::Information;

    bool operator==(const MessageBoxText&) const = default;
};

}  // namespace vantor

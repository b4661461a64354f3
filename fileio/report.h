#pragma once

#include <string>
#include <vector>

namespace vantor {

// How the core tells its caller what happened: status texts in the order they occur, and the
// message boxes the window shows (the tool prints their texts).
enum class MessageIcon { Exclamation = 0x30, Information = 0x40 };

struct MessageBoxText {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::Information;

    bool operator==(const MessageBoxText&) const = default;
};

class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void status(const std::string& text) = 0;
};

// Keeps every status text; the tool and the tests read them back.
class StatusLog final : public StatusSink {
public:
    void status(const std::string& text) override { texts.push_back(text); }
    std::string last() const { return texts.empty() ? std::string() : texts.back(); }
    std::vector<std::string> texts;
};

}  // namespace vantor

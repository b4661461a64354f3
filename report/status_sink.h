#pragma once

#include <string>
#include <vector>

namespace vantor {

// How the core tells its caller what happened: status texts in the order they occur.
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void status(const std::string& text) = 0;
};

// Keeps every status text; the tests read them back.
class StatusLog final : public StatusSink {
public:
    void status(const std::string& text) override { texts.push_back(text); }
    std::string last() const { return texts.empty() ? std::string() : texts.back(); }
    std::vector<std::string> texts;
};

}  // namespace vantor

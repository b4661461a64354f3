#pragma once

#include <cstdio>
#include <string>

namespace vantor::bsp {

// The rebuild's working log. Its text is kept for the caller; the file "debug.txt" of that name
// is removed when the log opens, since the log never outlives a run: a run that ends, however it
// ends, or that is killed, leaves no working file behind.
class RebuildLog {
public:
    explicit RebuildLog(const std::string& path);

    template <typename... Args>
    void print(const char* format, Args... args) {
        char line[256];
        const int length = std::snprintf(line, sizeof line, format, args...);
        if (length > 0) {
            const auto size = static_cast<std::size_t>(length);
            m_text.append(line, size < sizeof line ? size : sizeof line - 1);
        }
    }
    void add(const std::string& text) { m_text += text; }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

}  // namespace vantor::bsp

#pragma once

#include <cstdio>
#include <string>

namespace vantor::bsp {

// The rebuild's working log. Its text is kept in memory for the caller: no file is created,
// truncated or removed, so a file that happens to bear the log's old name is never touched.
class RebuildLog {
public:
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

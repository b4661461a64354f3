#pragma once

#include <optional>
#include <string>

namespace vantor::platform {

std::optional<std::string> currentWorkingDirectory();

// Keeps the working directory of its construction and goes back to it when it ends. Saved at
// any length: a folder whose path is longer than the old 260-byte buffer is still found again.
class WorkingDirectoryKeeper {
public:
    WorkingDirectoryKeeper() : m_saved(currentWorkingDirectory()) {}
    ~WorkingDirectoryKeeper();
    WorkingDirectoryKeeper(const WorkingDirectoryKeeper&) = delete;
    WorkingDirectoryKeeper& operator=(const WorkingDirectoryKeeper&) = delete;

private:
    std::optional<std::string> m_saved;
};

}  // namespace vantor::platform

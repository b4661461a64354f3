#include "platform/working_directory.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vantor::platform {

std::optional<std::string> currentWorkingDirectory() {
    std::vector<char> buffer(256);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

WorkingDirectoryKeeper::~WorkingDirectoryKeeper() {
    if (m_saved) {
        // A folder that has gone meanwhile leaves the directory where it is.
        [[maybe_unused]] const int ignored = ::chdir(m_saved->c_str());
    }
}

}  // namespace vantor::platform

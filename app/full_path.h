#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace vantor::app {

// As a file dialog answers: the full path, which stays right when the working folder changes.
inline std::string fullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

}  // namespace vantor::app

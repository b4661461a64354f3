#pragma once

#include <string>
#include <vector>

#include <QStringList>

namespace vantor::platform {

// One entry of a file-open filter: what the user reads and the patterns it stands for.
struct FileFilterEntry {
    std::string description;
    std::vector<std::string> patterns;
};

// "desc|pattern;pattern|desc|pattern|": pairs, each part ended by "|".
std::vector<FileFilterEntry> parseFileFilter(const std::string& filter);

// "*.BSP" becomes "*.[bB][sS][pP]", so that the pattern also finds "dm.bsp" where file names
// are case-sensitive.
std::string caseInsensitivePattern(const std::string& pattern);

// The filter as QFileDialog takes it; the description keeps its text, the patterns behind it
// ignore case.
QStringList qtNameFilters(const std::string& filter);

// "*.BSP" becomes "BSP"; an extension without a wildcard stays as it is.
std::string defaultSuffix(const std::string& defaultExtension);

}  // namespace vantor::platform

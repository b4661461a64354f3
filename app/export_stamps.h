#pragma once

#include <string>

namespace vantor::app {

// What an export would replace: nothing, a file exactly as this program last wrote it, or a file
// that someone else wrote or changed since (or that this program never wrote).
enum class ExportTarget { Missing, AsWritten, Edited };

// Looks at the file at path against the stamp kept for it (identity, size, time), which lasts
// across runs, so that the map maker's edits are never replaced unasked.
ExportTarget exportTargetOf(const std::string& path);

// Keeps the stamp of the file at path as this program has just written it.
void rememberExport(const std::string& path);

}  // namespace vantor::app

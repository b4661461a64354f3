#pragma once

#include <string>

namespace vantor::app {

// What an export would replace: nothing, a file exactly as this program last wrote it, or a file
// that someone else wrote or changed since (or that this program never wrote).
enum class ExportTarget { Missing, AsWritten, Edited };

// What is kept of an export file: how it stands against this program's last write, the map it
// was exported from (full path; empty when not known) and whether that last write was a save of
// edits made here rather than the export.
struct ExportRecord {
    ExportTarget target = ExportTarget::Missing;
    std::string map;
    bool savedEdits = false;
};

// Looks at the file at path against the stamp kept for it (identity, size, time), which lasts
// across runs, so that the map maker's edits are never replaced unasked.
ExportTarget exportTargetOf(const std::string& path);
ExportRecord exportRecordOf(const std::string& path);

// Keeps the stamp of the file at path as this program has just exported it from map.
void rememberExport(const std::string& path, const std::string& map);
// Keeps the stamp of the file at path as the editor has just saved it; the map it came from is
// kept. Nothing is kept for a file this program never exported.
void rememberSave(const std::string& path);

}  // namespace vantor::app

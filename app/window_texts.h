#pragma once

#include <string>

namespace vantor::app {

// The status text when the desktop has no program to open a file; path in full.
inline std::string noOpenerText(const std::string& path) {
    return "No program opened [" + path +
           "]: the desktop has none set for this kind of file. Open it in a text editor, or "
           "choose one for text files in the desktop's settings.";
}

// The opener started but failed; failure says what failed.
inline std::string openerFailedText(const std::string& path, const std::string& failure) {
    return "No program opened [" + path + "]: " + failure +
           ". Open it in a text editor, or choose one for this kind of file in the desktop's "
           "settings.";
}

// An export nobody asked for leaves an entities.txt that was changed since this program wrote it.
inline std::string exportKeptText(const std::string& path) {
    return "The export was skipped to keep [" + path +
           "]: it was changed after this program last wrote it. Extract Entities asks before "
           "replacing it.";
}

inline std::string extractQuestion(const std::string& path) {
    return "The file [" + path +
           "] was changed after this program last wrote it. Replace it with the entities of "
           "the map?";
}

inline std::string extractDeclinedText(const std::string& path) {
    return "Nothing was exported: [" + path + "] is kept as it is.";
}

// A map of a variant this window does not extract.
inline constexpr const char* kEditorOpensItText =
    "The entity editor window opens it: Open Map there, or vantor-bsp-editor --edit MAP.";

// The export file holds edits of this map that the editor saved.
inline std::string savedEditsQuestion(const std::string& path, const std::string& map) {
    return "The file [" + path + "] holds the edits of [" + map +
           "] saved in the entity editor.\n\nYes: open them as they are.\nNo: replace them with "
           "the entities of the map.";
}

inline std::string savedEditsOpenedText(const std::string& path) {
    return "Opened the saved edits in [" + path + "] as they are.";
}

// The entities file was exported by this program from another map than the one it goes into.
inline std::string otherMapQuestion(const std::string& entities, const std::string& from,
                                    const std::string& into) {
    return "The entities file [" + entities + "] holds the entities of [" + from + "], not of [" +
           into + "]. Write the new map from [" + into + "] with them anyway?";
}

inline std::string otherMapDeclinedText(const std::string& entities, const std::string& newMap) {
    return "The new map was not written: the entities file [" + entities +
           "] holds another map's entities. [" + newMap + "] is as it was.";
}

inline constexpr const char* kInsertQuestion =
    "The entities file does not pass the check. Write the new map anyway?";

inline std::string insertDeclinedText(const std::string& entities, const std::string& newMap) {
    return "The new map was not written: the entities file [" + entities +
           "] does not pass the check. [" + newMap + "] is as it was.";
}

// After a map read from an archive was written anew: the archive keeps its own map.
inline std::string archiveKeptText(const std::string& member, const std::string& newMap) {
    return "The map inside the archive [" + member + "] is as it was; the new map is the file [" +
           newMap + "] beside the archive.";
}

}  // namespace vantor::app

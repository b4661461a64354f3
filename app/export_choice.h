#pragma once

#include <string>

class QWidget;

namespace vantor::app {

// What an export the user asked for does with the file it would replace.
struct ExportChoice {
    bool exportIt = false;  // write the map's entities over it
    bool show = false;      // the viewer shows it (once exported, when exportIt)
    std::string status;     // what to say when nothing is exported
};

// Asks, under caption, before the export of map's entities over the file at target: the edits
// of this map saved in the editor are opened as they are when the user says so, and a file
// changed since this program wrote it is replaced only when the user says so (and otherwise
// shown only when it is known to hold this map's entities).
ExportChoice chooseExport(QWidget* owner, const std::string& target, const std::string& map,
                          const std::string& caption);

}  // namespace vantor::app

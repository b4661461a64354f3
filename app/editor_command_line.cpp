/*
 * Sorts the arguments into options and files in one pass, then checks the combination as a whole.
 * Help, the version and an unknown option end the pass at once; the number of files and the use of
 * --edit can be judged only after the last argument.
 */
#include "app/editor_command_line.h"

namespace vantor::app {

EditorCommandLine parseEditorCommandLine(const std::vector<std::string>& arguments) {
    EditorCommandLine line;
    std::vector<std::string> files;
    bool optionsEnded = false;
    bool editNext = false;
    for (const std::string& argument : arguments) {
        // The argument after --edit is its map whatever it looks like, even "--help" or "-x.bsp".
        // A second --edit replaces the map of the first.
        if (editNext) {
            line.edit = argument;
            editNext = false;
            continue;
        }
        // A lone "-" is too short for an option and counts as a file, as does everything after
        // "--".
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--edit") {
                editNext = true;
            } else if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                // Returning here skips the later checks, so "a b c --help" shows the help in spite
                // of its three files.
                line.action = EditorCommandLine::Action::Help;
                return line;
            } else if (argument == "--version") {
                line.action = EditorCommandLine::Action::Version;
                return line;
            } else {
                line.action = EditorCommandLine::Action::UsageError;
                line.error = "unknown option \"" + argument +
                             "\"; a file whose name begins with \"-\" goes after \"--\".";
                return line;
            }
            continue;
        }
        files.push_back(argument);
    }
    // Still set only when --edit was the last argument.
    if (editNext) {
        line.action = EditorCommandLine::Action::UsageError;
        line.error = "--edit needs the map to edit.";
        return line;
    }
    // Files may stand before or after --edit, so "a.bsp --edit b.bsp" is refused as well.
    if (!line.edit.empty() && !files.empty()) {
        line.action = EditorCommandLine::Action::UsageError;
        line.error = "--edit takes one map and no other file.";
        return line;
    }
    if (files.size() > 2) {
        line.action = EditorCommandLine::Action::UsageError;
        line.error = "too many files: give at most a map and an entities file.";
        return line;
    }
    // Position alone decides: the first file is the map, the second the entities file, whatever
    // their extensions.
    if (!files.empty()) {
        line.map = files[0];
    }
    if (files.size() > 1) {
        line.entities = files[1];
    }
    return line;
}

std::string editorHelp() {
    return "Usage: vantor-bsp-editor [MAP [ENTITIES]]\n"
           "       vantor-bsp-editor --edit MAP\n"
           "Opens the window of Vantor BSP Editor. A MAP is taken as if it were chosen with the\n"
           "original BSP file's Browse button, an ENTITIES file as if chosen with the entities\n"
           "file's Browse button.\n\n"
           "  --edit MAP  open MAP, of any variant, in the entity editor window: its entities\n"
           "              are exported into \"entities.txt\" beside it and shown for editing\n"
           "  --help      show this help\n"
           "  --version   show the version\n"
           "\n\"--\" ends the options, so that \"vantor-bsp-editor -- -x.bsp\" opens the map "
           "\"-x.bsp\".\n";
}

}  // namespace vantor::app

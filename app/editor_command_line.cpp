/*
 * Turns the arguments into an action with up to two file names. Options are acted on as they are
 * met, and one that asks for help or the version, or is unknown, ends the parse at once. The
 * number of files is checked after the loop, so --help wins even behind three files.
 */
#include "app/editor_command_line.h"

namespace vantor::app {

EditorCommandLine parseEditorCommandLine(const std::vector<std::string>& arguments) {
    EditorCommandLine line;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // A lone "-" has one character and counts as a file. After "--" this test is off: the
        // arguments "--" and "-x.bsp" give the map "-x.bsp", and a second "--" would be a file
        // too.
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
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
    if (files.size() > 2) {
        line.action = EditorCommandLine::Action::UsageError;
        line.error = "too many files: give at most a map and an entities file.";
        return line;
    }
    // Position decides: the first file is the map whatever its suffix, the second the entities
    // file.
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
           "Opens the window of Vantor BSP Editor. A MAP is taken as if it were chosen with the\n"
           "original BSP file's Browse button, an ENTITIES file as if chosen with the entities\n"
           "file's Browse button.\n\n"
           "  --help      show this help\n"
           "  --version   show the version\n"
           "\n\"--\" ends the options, so that \"vantor-bsp-editor -- -x.bsp\" opens the map "
           "\"-x.bsp\".\n";
}

}  // namespace vantor::app

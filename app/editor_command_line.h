#pragma once

#include <string>
#include <vector>

namespace vantor::app {

// vantor-bsp-editor [MAP [ENTITIES]]: a map and an entities file to take as if chosen in the
// two Browse dialogs; "--" ends the options, so that a file may be named "-x". --edit MAP opens
// the map in the entity editor window instead, for a map of any variant.
struct EditorCommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    std::string map;       // empty: none given
    std::string entities;  // empty: none given
    std::string edit;      // the map of --edit; empty: none given
    std::string error;     // the sentence of a usage error
};

EditorCommandLine parseEditorCommandLine(const std::vector<std::string>& arguments);

// The text of --help.
std::string editorHelp();

}  // namespace vantor::app

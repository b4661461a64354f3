#pragma once

#include <cstdint>

namespace vantor::app {

class CEntityTreeCtrl;
class EntityEditorPanel;
class ProblemsList;

// Checks what the viewer shows: the edited entities, or the file the editor could not take.
void checkShownEntities(ProblemsList& problems, const EntityEditorPanel& editor);

// Selects the entity of a problem in the tree and, when the line is one of its pairs, that line
// in the tree and its pair in the editor.
void showProblemPlace(EntityEditorPanel& editor, CEntityTreeCtrl& tree, std::int64_t entity,
                      std::int64_t line);

}  // namespace vantor::app

#pragma once

#include "app/window_step.h"
#include "entities/purge_undo.h"

namespace vantor::app {

// A purge as a step of the window's undo stack. Undo puts the replaced text back and redo purges
// again, each only while the file is still what the other side left; otherwise the file is left
// as it is and the step says why. A step that can never run again (the file changed) goes from
// the stack.
class PurgeStep : public WindowStep {
public:
    // follows: the purge found the file as the last step on it had left it.
    PurgeStep(entities::PurgeUndo undo, bool follows, StepStamps& stamps, StepReporter reporter);

    void undo() override;
    void redo() override;

private:
    entities::PurgeUndo m_undo;
    bool m_follows;
    StepStamps& m_stamps;
};

}  // namespace vantor::app

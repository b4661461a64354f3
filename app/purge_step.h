#pragma once

#include <functional>
#include <map>
#include <string>

#include <QUndoCommand>

#include "entities/purge_undo.h"
#include "fileio/file_lock.h"

namespace vantor::app {

// How an undo or redo of a step went, for the window to show.
struct StepReport {
    std::string status;
    bool done = false;  // the file is now as the step's side says
    std::string path;   // the file the step is about
};
using StepReporter = std::function<void(const StepReport&)>;

// Each file as the last step run on it left it, shared by the steps of one stack: a step runs
// only on the file that the step before it left, whichever of them that was.
using StepStamps = std::map<std::string, fileio::FileStamp>;

// A purge as a step of the window's undo stack. Undo puts the replaced text back and redo purges
// again, each only while the file is still what the other side left; otherwise the file is left
// as it is and the step says why. A step that can never run again (the file changed) goes from
// the stack.
class PurgeStep : public QUndoCommand {
public:
    PurgeStep(entities::PurgeUndo undo, StepStamps& stamps, StepReporter reporter);

    void undo() override;
    void redo() override;

    // The stack runs redo when a step is pushed, and the window runs the other side to put a
    // refused step back in its place; those runs change nothing.
    void skipNextRun() { m_skipNextRun = true; }

private:
    entities::PurgeUndo m_undo;
    StepStamps& m_stamps;
    StepReporter m_reporter;
    bool m_skipNextRun = true;
};

}  // namespace vantor::app

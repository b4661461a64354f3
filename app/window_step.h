#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

#include <QUndoCommand>

#include "fileio/file_lock.h"

namespace vantor::app {

// How an undo or redo of a step went, for the window to show.
struct StepReport {
    std::string status;
    bool done = false;  // the file is now as the step's side says
    std::string path;   // the file the step is about
};
using StepReporter = std::function<void(const StepReport&)>;

// A file as the last step run on it left it.
struct FileAsLeft {
    fileio::FileStamp stamp;
    // False when the step that left it found the file changed by someone else since the step
    // below it ran: that step may not undo over the other writer's change.
    bool stepBelowMayUndo = true;
};

// Each file as the last step run on it left it, shared by the steps of one stack: a step runs
// only on the file that the step next to it left, whichever of them that was.
using StepStamps = std::map<std::string, FileAsLeft>;

// A step of the window's undo stack (a purge, an edit of the entity editor). Each side runs only
// while the file is still what the other side left, and reports how it went; a step that found
// its file changed for good marks itself obsolete, and the stack lets it go.
class WindowStep : public QUndoCommand {
public:
    WindowStep(const QString& name, StepReporter reporter)
        : QUndoCommand(name), m_reporter(std::move(reporter)) {}

    // The stack runs redo when a step is pushed (its work is done by then), and the window runs
    // the other side to put a step that was refused for now back in its place: such a run
    // changes nothing.
    void skipNextRun() { m_skipNextRun = true; }

protected:
    // True once for a run that is to change nothing.
    bool skipThisRun() { return std::exchange(m_skipNextRun, false); }
    void report(const StepReport& what) const { m_reporter(what); }

private:
    StepReporter m_reporter;
    bool m_skipNextRun = true;
};

}  // namespace vantor::app

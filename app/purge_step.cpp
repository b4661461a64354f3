#include "app/purge_step.h"

#include <utility>

#include "entities/purge.h"

namespace vantor::app {

namespace {

QString stepName(const std::string& classname) {
    return QStringLiteral("the purge of ") + QString::fromStdString(classname);
}

}  // namespace

PurgeStep::PurgeStep(entities::PurgeUndo undo, StepStamps& stamps, StepReporter reporter)
    : QUndoCommand(stepName(undo.classname)),
      m_undo(std::move(undo)),
      m_stamps(stamps),
      m_reporter(std::move(reporter)) {
    m_stamps[m_undo.path] = m_undo.written;
}

void PurgeStep::undo() {
    if (std::exchange(m_skipNextRun, false)) {
        return;
    }
    using Outcome = entities::UndoPurgeResult::Outcome;
    // A later step taken back has put the text of this one back: that file is the one to undo.
    m_undo.written = m_stamps[m_undo.path];
    const entities::UndoPurgeResult result = entities::UndoPurge(m_undo);
    StepReport report;
    report.path = m_undo.path;
    report.done = result.outcome == Outcome::Restored;
    report.status = entities::undoPurgeText(result, m_undo);
    if (report.done) {
        report.status = "Undid the purge of " + m_undo.classname + ". " + report.status;
        if (const auto restored = fileio::stampOf(m_undo.path)) {
            m_stamps[m_undo.path] = *restored;
        }
    } else if (result.outcome == Outcome::Changed) {
        // Never restorable again.
        setObsolete(true);
    }
    m_reporter(report);
}

void PurgeStep::redo() {
    if (std::exchange(m_skipNextRun, false)) {
        return;
    }
    StepReport report;
    report.path = m_undo.path;
    const std::string file = "the entities file [" + m_undo.path + "]";
    if (fileio::stampOf(m_undo.path) != m_stamps[m_undo.path]) {
        report.status = "The purge of <" + m_undo.classname + "> was not redone: " + file +
                        " has changed since the purge was undone.";
        setObsolete(true);
        m_reporter(report);
        return;
    }
    entities::PurgeUndo again;
    const entities::PurgeResult result =
        entities::PurgeClassname(m_undo.path, m_undo.classname, &again);
    if (result.outcome == entities::PurgeResult::Outcome::Purged && !again.empty()) {
        m_undo = std::move(again);
        m_stamps[m_undo.path] = m_undo.written;
        report.done = true;
        report.status = "Redid the purge of " + m_undo.classname + ": removed " +
                        std::to_string(result.purged) + " entities from " + file + ".";
    } else if (result.outcome == entities::PurgeResult::Outcome::Purged) {
        report.status = "The purge of <" + m_undo.classname + "> was not redone: " + file +
                        " holds no entity of that classname now.";
        setObsolete(true);
    } else {
        report.status = "The purge of <" + m_undo.classname +
                        "> was not redone: " + entities::purgeFailureText(result, m_undo.path);
    }
    m_reporter(report);
}

}  // namespace vantor::app

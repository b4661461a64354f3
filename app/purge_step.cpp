#include "app/purge_step.h"

#include <utility>

#include "entities/purge.h"

namespace vantor::app {

namespace {

QString stepName(const std::string& classname) {
    return QStringLiteral("the purge of ") + QString::fromStdString(classname);
}

}  // namespace

PurgeStep::PurgeStep(entities::PurgeUndo undo, StepReporter reporter)
    : QUndoCommand(stepName(undo.classname)),
      m_undo(std::move(undo)),
      m_reporter(std::move(reporter)) {}

void PurgeStep::undo() {
    if (std::exchange(m_skipNextRun, false)) {
        return;
    }
    using Outcome = entities::UndoPurgeResult::Outcome;
    const entities::UndoPurgeResult result = entities::UndoPurge(m_undo);
    StepReport report;
    report.path = m_undo.path;
    report.done = result.outcome == Outcome::Restored;
    report.status = entities::undoPurgeText(result, m_undo);
    if (report.done) {
        report.status = "Undid the purge of " + m_undo.classname + ". " + report.status;
        m_restored = fileio::stampOf(m_undo.path);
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
    if (!m_restored || fileio::stampOf(m_undo.path) != m_restored) {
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
        m_restored.reset();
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

/*
 * Undoes and redoes one purge of an entities file. The steps share a map holding, for each path,
 * the file's stamp as the last step left it and whether the step below may undo. The constructor,
 * a successful undo and a successful redo each write the entry, and the next run checks it before
 * touching the file. Each run that is not skipped ends in a report.
 */
#include "app/purge_step.h"

#include <utility>

#include "entities/purge.h"

namespace vantor::app {

namespace {

QString stepName(const std::string& classname) {
    return QStringLiteral("the purge of ") + QString::fromStdString(classname);
}

}  // namespace

PurgeStep::PurgeStep(entities::PurgeUndo undo, bool follows, StepStamps& stamps,
                     StepReporter reporter)
    : WindowStep(stepName(undo.classname), std::move(reporter)),
      m_undo(std::move(undo)),
      m_follows(follows),
      m_stamps(stamps) {
    // The purge has already run by now, so the file carries its stamp and this step may undo.
    m_stamps[m_undo.path] = {m_undo.written, true};
}

void PurgeStep::undo() {
    if (skipThisRun()) {
        return;
    }
    using Outcome = entities::UndoPurgeResult::Outcome;
    // A later step taken back has put the text of this one back: that file is the one to undo,
    // unless someone else had changed it before that step ran.
    const FileAsLeft left = m_stamps[m_undo.path];
    m_undo.written = left.stamp;
    // If the step above found a foreign change, UndoPurge is not even called and the outcome is
    // Changed, which makes this step obsolete below.
    const entities::UndoPurgeResult result =
        left.stepBelowMayUndo
            ? entities::UndoPurge(m_undo)
            : entities::UndoPurgeResult{entities::UndoPurgeResult::Outcome::Changed, {}};
    StepReport outcome;
    outcome.path = m_undo.path;
    outcome.done = result.outcome == Outcome::Restored;
    outcome.status = entities::undoPurgeText(result, m_undo);
    if (outcome.done) {
        outcome.status = "Undid the purge of " + m_undo.classname + ". " + outcome.status;
        if (const auto restored = fileio::stampOf(m_undo.path)) {
            // Passes m_follows down to the step below. Say purge A ran, another program edited the
            // file, then purge B ran with follows false: undoing B stores false here, and A then
            // refuses to undo.
            m_stamps[m_undo.path] = {*restored, m_follows};
        }
    } else if (result.outcome == Outcome::Changed) {
        // Never restorable again.
        setObsolete(true);
    }
    report(outcome);
}

void PurgeStep::redo() {
    if (skipThisRun()) {
        return;
    }
    StepReport outcome;
    outcome.path = m_undo.path;
    const std::string file = "the entities file [" + m_undo.path + "]";
    // stampOf may give no stamp, and an empty optional differs from every stamp, so an unreadable
    // file counts as changed.
    if (fileio::stampOf(m_undo.path) != m_stamps[m_undo.path].stamp) {
        outcome.status = "The purge of <" + m_undo.classname + "> was not redone: " + file +
                         " has changed since the purge was undone.";
        setObsolete(true);
        report(outcome);
        return;
    }
    entities::PurgeUndo again;
    const entities::PurgeResult result =
        entities::PurgeClassname(m_undo.path, m_undo.classname, &again);
    // The purge can succeed without removing anything; only a filled undo record may replace
    // m_undo, since the next undo works from it.
    if (result.outcome == entities::PurgeResult::Outcome::Purged && !again.empty()) {
        m_undo = std::move(again);
        m_stamps[m_undo.path] = {m_undo.written, true};
        outcome.done = true;
        outcome.status = "Redid the purge of " + m_undo.classname + ": removed " +
                         std::to_string(result.purged) + " entities from " + file + ".";
    } else if (result.outcome == entities::PurgeResult::Outcome::Purged) {
        outcome.status = "The purge of <" + m_undo.classname + "> was not redone: " + file +
                         " holds no entity of that classname now.";
        setObsolete(true);
    } else {
        // A failed purge does not make the step obsolete, so it can be tried again.
        outcome.status = "The purge of <" + m_undo.classname +
                         "> was not redone: " + entities::purgeFailureText(result, m_undo.path);
    }
    report(outcome);
}

}  // namespace vantor::app

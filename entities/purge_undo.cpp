/*
 * Puts back the text a purge replaced and words the outcome for the user. The undo runs under the
 * file's change lock: it compares the file's stamp with the one the purge left, writes the saved
 * bytes to a replacement and commits that. The record is only read, so after a restore the file's
 * stamp should no longer match and a second undo reports Changed.
 */
#include "entities/purge_undo.h"

#include <cerrno>

#include "fileio/file_lock.h"
#include "fileio/replacement_commit.h"
#include "fileio/safe_replacement.h"

namespace vantor::entities {

UndoPurgeResult UndoPurge(const PurgeUndo& undo) {
    UndoPurgeResult result;
    // An empty record also comes from a purge that could not read the old text back in full.
    if (undo.empty()) {
        return result;
    }
    // Declared before the replacement, so it is destroyed after it and the lock outlasts the
    // commit.
    std::optional<fileio::InputFile> lock;
    fileio::FileStamp now;
    switch (fileio::lockForChange(undo.path, lock, now, result.error)) {
        case fileio::ChangeLock::Locked:
            break;
        case fileio::ChangeLock::Busy:
            result.outcome = UndoPurgeResult::Outcome::Busy;
            return result;
        case fileio::ChangeLock::Failed:
            // A file that no longer exists is not what the purge wrote, so ENOENT counts as
            // Changed, not as a failure.
            result.outcome = result.error.code == ENOENT ? UndoPurgeResult::Outcome::Changed
                                                         : UndoPurgeResult::Outcome::Failed;
            return result;
    }
    if (now != undo.written) {
        result.outcome = UndoPurgeResult::Outcome::Changed;
        return result;
    }
    fileio::SafeReplacement replacement;
    const bool wrote = replacement.begin(undo.path, fileio::TargetLock::HeldByCaller) &&
                       replacement.write(undo.replacedText.data(), undo.replacedText.size());
    // A folder that could not be flushed after the rename still holds the restored text.
    const fileio::ChangeResult change = fileio::commitReplacement(replacement, wrote, undo.written);
    if (!change.replaced()) {
        result.outcome = change.outcome == fileio::ChangeOutcome::ChangedByAnother
                             ? UndoPurgeResult::Outcome::Changed
                             : UndoPurgeResult::Outcome::Failed;
        result.error = change.error;
        return result;
    }
    result.outcome = UndoPurgeResult::Outcome::Restored;
    return result;
}

std::string undoPurgeText(const UndoPurgeResult& result, const PurgeUndo& undo) {
    const std::string file = "the entities file [" + undo.path + "]";
    switch (result.outcome) {
        case UndoPurgeResult::Outcome::Nothing:
            return "There is no purge to undo.";
        case UndoPurgeResult::Outcome::Restored:
            return "Restored " + file + " as it was before the purge of <" + undo.classname + ">.";
        case UndoPurgeResult::Outcome::Changed:
            return "The purge of <" + undo.classname + "> was not undone: " + file +
                   " has changed since it was purged.";
        case UndoPurgeResult::Outcome::Busy:
            return "The purge of <" + undo.classname +
                   "> was not undone: another program is "
                   "changing " +
                   file + ". Try again.";
        case UndoPurgeResult::Outcome::Failed:
            // Needs the error code that both Failed paths of UndoPurge leave in the result.
            return "The purge of <" + undo.classname + "> was not undone: could not write " + file +
                   ": " + fileio::systemMessage(result.error.code) + ". It is unchanged.";
    }
    return {};
}

}  // namespace vantor::entities

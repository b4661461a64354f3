#include "entities/entity_save.h"

#include <cerrno>

#include "fileio/file_lock.h"
#include "fileio/replacement_commit.h"
#include "fileio/safe_replacement.h"

namespace vantor::entities {

SaveEntitiesResult SaveEntityFile(const std::string& path, const std::string& text,
                                  const std::optional<fileio::FileStamp>& stampRead,
                                  bool overwrite) {
    SaveEntitiesResult result;
    std::optional<fileio::InputFile> lock;
    fileio::FileStamp now;
    bool locked = false;
    switch (fileio::lockForChange(path, lock, now, result.error)) {
        case fileio::ChangeLock::Locked:
            locked = true;
            break;
        case fileio::ChangeLock::Busy:
            result.outcome = SaveEntitiesResult::Outcome::Busy;
            return result;
        case fileio::ChangeLock::Failed:
            // A file removed since it was read may be written anew when the user says so.
            if (result.error.code != ENOENT) {
                return result;
            }
            result.error = {};
            break;
    }
    const std::optional<fileio::FileStamp> expected =
        locked ? std::optional<fileio::FileStamp>(now) : std::nullopt;
    if (!overwrite && expected != stampRead) {
        result.outcome = SaveEntitiesResult::Outcome::Changed;
        return result;
    }
    fileio::SafeReplacement replacement;
    const bool wrote = replacement.begin(path, locked ? fileio::TargetLock::HeldByCaller
                                                      : fileio::TargetLock::Take) &&
                       replacement.write(text.data(), text.size());
    // Another writer that takes no lock may still have changed the file meanwhile.
    const fileio::ChangeResult change = fileio::commitReplacement(replacement, wrote, expected);
    switch (change.outcome) {
        case fileio::ChangeOutcome::Done:
            result.outcome = SaveEntitiesResult::Outcome::Saved;
            break;
        case fileio::ChangeOutcome::ChangedByAnother:
            result.outcome = SaveEntitiesResult::Outcome::Changed;
            return result;
        case fileio::ChangeOutcome::Busy:
            result.outcome = SaveEntitiesResult::Outcome::Busy;
            return result;
        case fileio::ChangeOutcome::NotFlushed:
        case fileio::ChangeOutcome::Failed:
            result.error = change.error;
            break;
    }
    result.replaced = change.replaced();
    if (result.replaced) {
        result.stamp = change.written;
    }
    return result;
}

std::string saveEntitiesText(const SaveEntitiesResult& result, const std::string& path) {
    const std::string file = "the entities file [" + path + "]";
    switch (result.outcome) {
        case SaveEntitiesResult::Outcome::Saved:
            return "Saved " + file + ".";
        case SaveEntitiesResult::Outcome::Changed:
            return "Did not save " + file +
                   ": another program changed it since it was read. It is unchanged.";
        case SaveEntitiesResult::Outcome::Busy:
            return "Did not save " + file + ": another program is changing it. Try again.";
        case SaveEntitiesResult::Outcome::Failed:
            if (result.replaced) {
                return "Saved " + file + ", but it may not be safely on disk: " +
                       fileio::systemMessage(result.error.code) + ".";
            }
            return "Could not save " + file + ": " + fileio::systemMessage(result.error.code) +
                   ". It is unchanged.";
    }
    return {};
}

}  // namespace vantor::entities

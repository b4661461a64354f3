#include "entities/entity_save.h"

#include <cerrno>

#include "entities/entity_file_lock.h"
#include "fileio/safe_replacement.h"

namespace vantor::entities {

SaveEntitiesResult SaveEntityFile(const std::string& path, const std::string& text,
                                  const std::optional<fileio::FileStamp>& stampRead,
                                  bool overwrite) {
    SaveEntitiesResult result;
    std::optional<fileio::InputFile> lock;
    fileio::FileStamp now;
    std::optional<fileio::FileStamp> expected;
    switch (lockEntityFile(path, lock, now, result.error)) {
        case EntityFileLock::Locked:
            expected = now;
            break;
        case EntityFileLock::Busy:
            result.outcome = SaveEntitiesResult::Outcome::Busy;
            return result;
        case EntityFileLock::Failed:
            // A file removed since it was read may be written anew when the user says so.
            if (result.error.code != ENOENT) {
                return result;
            }
            result.error = {};
            break;
    }
    if (!overwrite && expected != stampRead) {
        result.outcome = SaveEntitiesResult::Outcome::Changed;
        return result;
    }
    fileio::SafeReplacement replacement;
    const bool wrote = replacement.begin(path) && replacement.write(text.data(), text.size());
    // Another writer that ignores the lock may still have changed the file meanwhile.
    if (wrote && fileio::stampOf(path) != expected) {
        replacement.abandon();
        result.outcome = SaveEntitiesResult::Outcome::Changed;
        return result;
    }
    if (!wrote || !replacement.commit()) {
        result.error = replacement.error();
        result.replaced = replacement.replaced();
        if (!result.replaced) {
            replacement.abandon();
        } else {
            result.stamp = fileio::stampOf(path);
        }
        return result;
    }
    result.outcome = SaveEntitiesResult::Outcome::Saved;
    result.stamp = fileio::stampOf(path);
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

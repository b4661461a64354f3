#include "entities/purge.h"

#include <string_view>

#include "entities/entity_lines.h"
#include "entities/entity_text_file.h"
#include "fileio/safe_replacement.h"
#include "fileio/text_reader.h"
#include "fileio/text_writer.h"

namespace vantor::entities {

namespace {

PurgeResult failure(PurgeResult::Outcome outcome, const std::string& path, int code) {
    PurgeResult result;
    result.outcome = outcome;
    result.error = fileio::IoError{path, code};
    return result;
}

}  // namespace

PurgeResult PurgeClassname(const std::string& path, const std::string& classname) {
    if (classname.empty()) {
        return {};
    }
    fileio::TextLineReader reader;
    fileio::IoError openError;
    if (!openEntityText(reader, path, openError)) {
        return failure(PurgeResult::Outcome::NotOpened, path, openError.code);
    }
    // The kept blocks replace the file as a whole, so a failure at any point leaves it as it was.
    fileio::SafeReplacement replacement;
    if (!replacement.begin(path)) {
        return failure(PurgeResult::Outcome::NotWritten, path, replacement.error().code);
    }
    fileio::TextWriter writer(replacement);

    PurgeResult result;
    std::string block;
    std::string lineClassname;
    bool keep = false;
    std::string_view piece;
    while (reader.next(piece)) {
        block.append(piece);
        const std::string_view line = fileio::trimTrailingWhitespace(piece);
        if (!line.empty() && line.front() == '{') {
            continue;
        }
        if (!line.empty() && line.front() == '}') {
            if (keep && !block.empty()) {
                if (!writer.write(block)) {
                    break;
                }
                ++result.kept;
            } else {
                ++result.purged;
            }
            keep = false;
            block.clear();
            continue;
        }
        if (!keep && containsClassnameKey(line)) {
            assignClassnameOfLine(lineClassname, line);
            keep = lineClassname != classname;
        }
    }
    if (reader.failed()) {
        replacement.abandon();
        return failure(PurgeResult::Outcome::NotOpened, path, reader.error().code);
    }
    if (!writer.flush() || !replacement.commit()) {
        replacement.abandon();
        return failure(PurgeResult::Outcome::NotWritten, path, replacement.error().code);
    }
    result.outcome = PurgeResult::Outcome::Purged;
    return result;
}

MessageBoxText purgeMessageBox(const PurgeResult& result, const std::string& classname) {
    return {"Purged " + std::to_string(result.purged) + " entities of classname <" + classname +
                ">\nThere are now " + std::to_string(result.kept) + " entities.",
            "Purging entities", MessageIcon::Information};
}

std::string purgeFailureText(const PurgeResult& result, const std::string& path) {
    switch (result.outcome) {
        case PurgeResult::Outcome::EmptyClassname:
            return "No classname was given: the entities file [" + path + "] is unchanged.";
        case PurgeResult::Outcome::NotOpened:
            return readFailureText({path, result.error.code}) + " Nothing was purged.";
        case PurgeResult::Outcome::NotWritten:
            return "Could not write the entities file [" + path +
                   "]: " + fileio::systemMessage(result.error.code) +
                   ". It is unchanged; nothing was purged.";
        case PurgeResult::Outcome::Purged:
            break;
    }
    return {};
}

}  // namespace vantor::entities

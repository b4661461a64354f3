#include "entities/purge.h"

#include <string>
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

constexpr std::size_t kWriteAt = 256 * 1024;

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

    PurgeResult result;
    std::string output;  // kept blocks not yet written, then the block being read
    output.reserve(kWriteAt + 4096);
    std::size_t blockStart = 0;
    std::string lineClassname;
    bool keep = false;
    bool written = true;
    std::string_view piece;
    while (reader.next(piece)) {
        fileio::appendPieceAsWritten(output, piece);
        // Trailing white space cannot hide a brace at the front, so only a key line is trimmed.
        if (!piece.empty() && piece.front() == '{') {
            continue;
        }
        if (!piece.empty() && piece.front() == '}') {
            if (keep) {
                ++result.kept;
                blockStart = output.size();
                if (output.size() >= kWriteAt) {
                    written = replacement.write(output.data(), output.size());
                    output.clear();
                    blockStart = 0;
                    if (!written) {
                        break;
                    }
                }
            } else {
                ++result.purged;
                output.resize(blockStart);
            }
            keep = false;
            continue;
        }
        if (!keep) {
            const std::string_view line = fileio::trimTrailingWhitespace(piece);
            if (containsClassnameKey(line)) {
                assignClassnameOfLine(lineClassname, line);
                keep = lineClassname != classname;
            }
        }
    }
    // Lines after the last closing brace belong to no kept block.
    output.resize(blockStart);
    if (reader.failed()) {
        replacement.abandon();
        return failure(PurgeResult::Outcome::NotOpened, path, reader.error().code);
    }
    if (!written || !replacement.write(output.data(), output.size()) || !replacement.commit()) {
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

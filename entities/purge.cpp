#include "entities/purge.h"

#include <cerrno>
#include <string>
#include <string_view>

#include "entities/entity_events.h"
#include "entities/entity_text_file.h"
#include "fileio/byte_source.h"
#include "fileio/file_lock.h"
#include "fileio/replacement_commit.h"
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

// How much text is handed to the replacement at a time.
constexpr std::size_t kWriteStep = 256 * 1024;

}  // namespace

PurgeResult PurgeClassname(const std::string& path, const std::string& classname, PurgeUndo* undo) {
    if (classname.empty()) {
        return {};
    }
    // The lock is taken before the file is read and held until it has been replaced; the text is
    // read through the locked descriptor, which also gave the stamp.
    fileio::IoError error;
    std::optional<fileio::InputFile> lock;
    fileio::FileStamp stampRead;
    switch (fileio::lockForChange(path, lock, stampRead, error)) {
        case fileio::ChangeLock::Locked:
            break;
        case fileio::ChangeLock::Busy:
            return failure(PurgeResult::Outcome::Busy, path, EWOULDBLOCK);
        case fileio::ChangeLock::Failed:
            return failure(PurgeResult::Outcome::NotOpened, path, error.code);
    }
    fileio::FileSource source;
    source.open(*lock);
    fileio::TextLineReader reader;
    reader.open(source);
    // The kept blocks replace the file as a whole, so a failure at any point leaves it as it was.
    fileio::SafeReplacement replacement;
    if (!replacement.begin(path, fileio::TargetLock::HeldByCaller)) {
        return failure(PurgeResult::Outcome::NotWritten, path, replacement.error().code);
    }

    PurgeResult result;
    // Pieces go out in steps as they are read, whatever block they belong to; a block that is
    // purged, or left unfinished at the end, is taken back. So memory stays at one step even
    // for a block of many megabytes.
    std::string output;  // what is not yet handed to the replacement
    output.reserve(kWriteStep + 4096);
    std::int64_t blockStart = 0;  // where the current block begins in the new file
    bool written = true;
    const auto dropBlock = [&] {
        const std::int64_t handed = replacement.position();
        if (blockStart >= handed) {
            output.resize(static_cast<std::size_t>(blockStart - handed));
        } else {
            output.clear();
            written = replacement.truncateTo(blockStart) && written;
        }
    };
    // The purge reads blocks ended by "}" lines and checks no grammar.
    std::string lineClassname;
    bool keep = false;
    bool zeroByte = false;
    const TextEnd end = forEachEntityLine(reader, [&](const EntityLine& line) {
        // Entity text holds no zero byte but in its last line, where an export ends.
        if (line.zeroByte) {
            zeroByte = true;
            return false;
        }
        fileio::appendPieceAsWritten(output, line.piece);
        if (output.size() >= kWriteStep) {
            written = replacement.write(output.data(), output.size());
            output.clear();
        }
        // Trailing white space cannot hide a brace at the front.
        const char first = line.text.empty() ? '\0' : line.text.front();
        if (first == '{') {
            return written;
        }
        if (first == '}') {
            if (keep) {
                ++result.kept;
                blockStart = replacement.position() + static_cast<std::int64_t>(output.size());
            } else {
                ++result.purged;
                dropBlock();
            }
            keep = false;
            return written;
        }
        if (!keep && classnameKeyOf(line.text, line.marks()).exact) {
            assignClassnameOfLine(lineClassname, line.text, line.scan);
            keep = lineClassname != classname;
        }
        return written;
    });
    if (zeroByte) {
        replacement.abandon();
        return failure(PurgeResult::Outcome::NotEntityText, path, 0);
    }
    // Lines after the last closing brace belong to no kept block.
    dropBlock();
    if (end.readError.isSet()) {
        replacement.abandon();
        return failure(PurgeResult::Outcome::NotOpened, path, end.readError.code);
    }
    result.outcome = PurgeResult::Outcome::Purged;
    if (result.purged == 0 && written) {
        // Nothing removed, nothing to write: the file stays byte for byte as it is.
        replacement.abandon();
        return result;
    }
    // A folder that could not be flushed after the rename still holds the purged text.
    const fileio::ChangeResult change = fileio::commitReplacement(
        replacement, written && replacement.write(output.data(), output.size()), stampRead);
    if (!change.replaced()) {
        return change.outcome == fileio::ChangeOutcome::ChangedByAnother
                   ? failure(PurgeResult::Outcome::Changed, path, 0)
                   : failure(PurgeResult::Outcome::NotWritten, path, change.error.code);
    }
    if (undo) {
        // The old text is still readable through the lock's descriptor after the rename.
        *undo = PurgeUndo{path, classname, {}, change.written};
        undo->replacedText.resize(static_cast<std::size_t>(stampRead.size));
        if (lock->readAt(undo->replacedText.data(), undo->replacedText.size(), 0) !=
            stampRead.size) {
            *undo = PurgeUndo{};
        }
    }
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
        case PurgeResult::Outcome::NotEntityText:
            return "The file [" + path +
                   "] is not entity text: it holds a zero byte before its last line. It is "
                   "unchanged; nothing was purged.";
        case PurgeResult::Outcome::Busy:
            return "Another command is changing the entities file [" + path +
                   "]. It is unchanged; nothing was purged. Try again when it is done.";
        case PurgeResult::Outcome::Changed:
            return "The entities file [" + path +
                   "] was changed by another program during the purge. Nothing was purged; it "
                   "keeps the other program's text. Purge again to remove the entities from it.";
        case PurgeResult::Outcome::Purged:
            break;
    }
    return {};
}

}  // namespace vantor::entities

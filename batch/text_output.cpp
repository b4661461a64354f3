/*
 * Saves a text result to disk and reports the outcome as an optional sentence, where an empty
 * optional means success. The single-text saveText forwards to the one taking pieces, which opens
 * a replacement, writes the pieces in order and commits. A separate output is first compared with
 * the files the run read, while an in-place save relies on the stamp taken at reading instead.
 */
#include "batch/text_output.h"

#include <algorithm>

#include "fileio/replacement_commit.h"
#include "fileio/safe_replacement.h"

namespace vantor::batch {

std::optional<std::string> ReadFiles::refusal(
    const std::string& path, const std::optional<fileio::FileIdentity>& identity) const {
    // Without an identity there is nothing to compare, so the output is allowed.
    if (!identity) {
        return std::nullopt;
    }
    // Rules are tested first, so a file in both lists is reported as the rule file.
    if (std::find(rules.begin(), rules.end(), *identity) != rules.end()) {
        return "The output [" + path + "] is the rule file. Nothing was written to it.";
    }
    if (std::find(inputs.begin(), inputs.end(), *identity) != inputs.end()) {
        return "The output [" + path + "] is one of the inputs. Nothing was written to it.";
    }
    return std::nullopt;
}

std::optional<std::string> saveText(const std::string& path, std::string_view text, bool inPlace,
                                    const std::optional<fileio::FileStamp>& stampRead,
                                    const ReadFiles& read, fileio::TargetLink link) {
    return saveText(path, std::vector<std::string_view>{text}, inPlace, stampRead, read, link);
}

std::optional<std::string> saveText(const std::string& path,
                                    const std::vector<std::string_view>& parts, bool inPlace,
                                    const std::optional<fileio::FileStamp>& stampRead,
                                    const ReadFiles& read, fileio::TargetLink link) {
    const std::string verb = inPlace ? "replace" : "write";
    const auto unchanged = [&](const fileio::IoError& error) {
        return "Could not " + verb + " [" + path + "]: " + fileio::systemMessage(error.code) +
               ". It is unchanged.";
    };
    const std::string changed =
        "The file [" + path +
        "] was changed by another program while the rules were applied. It keeps the other "
        "program's text; apply the rules again.";
    // Without a stamp nothing can show that the input is still the text that was read, so this
    // returns before opening anything.
    if (inPlace && !stampRead) {
        return changed;
    }
    fileio::SafeReplacement out;
    // In place, the caller holds the input's lock from before it read it.
    if (!out.begin(path, inPlace ? fileio::TargetLock::HeldByCaller : fileio::TargetLock::Take,
                   link)) {
        return unchanged(out.error());
    }
    // Checked on the file begin() opened: a link swapped in after the plan cannot fool it.
    if (!inPlace) {
        if (auto refused = read.refusal(path, out.targetIdentity())) {
            out.abandon();
            return refused;
        }
    }
    // A failed write fails the commit too, with the first error.
    bool wrote = true;
    for (const std::string_view part : parts) {
        // The short circuit skips every piece after a failure: if the second of three fails, the
        // third is never attempted. With no pieces, wrote stays true and an empty text is
        // committed.
        wrote = wrote && out.write(part.data(), part.size());
    }
    const fileio::ChangeResult change =
        fileio::commitReplacement(out, wrote, inPlace ? stampRead : std::nullopt);
    switch (change.outcome) {
        case fileio::ChangeOutcome::Done:
            return std::nullopt;
        case fileio::ChangeOutcome::ChangedByAnother:
            return changed;
        case fileio::ChangeOutcome::NotFlushed:
            // Here the new text is already in place, so a returned sentence does not always mean
            // the old content remains.
            return (inPlace ? "Replaced [" : "Wrote [") + path +
                   "], but it may not be safely on disk: " +
                   fileio::systemMessage(change.error.code) + ".";
        case fileio::ChangeOutcome::Busy:
        case fileio::ChangeOutcome::Failed:
            break;
    }
    return unchanged(change.error);
}

}  // namespace vantor::batch

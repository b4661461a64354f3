/*
 * Sorts what a SafeReplacement ends up with into one outcome, asking first whether the rename
 * happened and only then why it did not.
 */
#include "fileio/replacement_commit.h"

namespace vantor::fileio {

ChangeResult commitReplacement(SafeReplacement& out, bool ok,
                               const std::optional<FileStamp>& unchangedFrom) {
    ChangeResult result;
    const bool committed =
        ok && (unchangedFrom ? out.commitIfUnchanged(*unchangedFrom) : out.commit());
    if (committed) {
        result.outcome = ChangeOutcome::Done;
        result.written = out.writtenStamp();
        return result;
    }
    result.error = out.error();
    // A failed close or folder flush sets the error after the rename, so the error alone cannot
    // mean an unchanged target.
    if (out.replaced()) {
        result.outcome = ChangeOutcome::NotFlushed;
        result.written = out.writtenStamp();
        return result;
    }
    // Busy stems from begin(), passed on as ok false.
    result.outcome = out.changedMeanwhile()           ? ChangeOutcome::ChangedByAnother
                     : result.error.code == kFileBusy ? ChangeOutcome::Busy
                                                      : ChangeOutcome::Failed;
    // Needed when ok was false, as no commit ran to clean up; repeating it is harmless.
    out.abandon();
    return result;
}

}  // namespace vantor::fileio

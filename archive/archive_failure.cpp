/*
 * Turns a recorded archive failure into the one sentence the user sees. The phrases that name the
 * archive and the member are built first; a switch on the cause then picks the wording and draws
 * on just the fields that cause fills in: a system error code, a detail text, or a size and its
 * limit. Nothing is opened or changed here, so the sentence is only as true as the fields the
 * caller set.
 */
#include "archive/archive_failure.h"

#include "archive/archive_path.h"
#include "fileio/io_error.h"

namespace vantor::archive {

std::string archiveFailureText(const ArchiveFailure& failure) {
    using Cause = ArchiveFailure::Cause;
    const std::string archive = "The archive [" + failure.archive + "]";
    // Built whatever the cause is. When the failure names no member it reads "[x.pk3:]", so only
    // the cases about a member may use it.
    const std::string member =
        "The member [" + memberPathText(failure.archive, failure.member) + "]";
    switch (failure.cause) {
        case Cause::Unopened:
            return archive + " cannot be opened: " + fileio::systemMessage(failure.code) + ".";
        case Cause::NotAnArchive:
            return archive + " is not a zip archive (" + failure.detail + ").";
        case Cause::Damaged:
            return archive + " is damaged (" + failure.detail + "); nothing was changed.";
        case Cause::UnsafeName:
            return archive + " holds a member named [" + failure.member +
                   "], which climbs out of its folder or starts at the root; such an archive is "
                   "not read.";
        case Cause::NoSuchMember:
            return archive + " holds no member [" + failure.member + "].";
        case Cause::NotAFile:
            return member + " is a folder, not a file.";
        case Cause::Encrypted:
            return member + " is encrypted and cannot be read.";
        // With size 3000000000 and limit 2147483648 this gives "would unpack to 3000000000 bytes,
        // more than the 2147483648 that are accepted".
        case Cause::TooLarge:
            return member + " would unpack to " + std::to_string(failure.size) +
                   " bytes, more than the " + std::to_string(failure.limit) +
                   " that are accepted; it was not read.";
        case Cause::SizeLies:
            return member + " does not unpack to the " + std::to_string(failure.size) +
                   " bytes the archive gives for it; the archive is damaged and was not read.";
        case Cause::MemoryFile:
            return member +
                   " cannot be unpacked into memory: " + fileio::systemMessage(failure.code) + ".";
        // The detail wins when both are set; the system's message for code is used only when
        // detail is empty.
        case Cause::Unwritten:
            return "The new archive [" + failure.archive + "] could not be written: " +
                   (failure.detail.empty() ? fileio::systemMessage(failure.code) : failure.detail) +
                   "; the archive is as it was.";
        case Cause::ChangedMeanwhile:
            return archive +
                   " was changed by another program meanwhile; it was left as that program made "
                   "it.";
        case Cause::SameAsArchive:
            return "The new archive [" + failure.archive +
                   "] is the archive it is made from; write it in place or elsewhere.";
        // Unlike Unwritten, this must not say that the archive is as it was: the new one is
        // already in place.
        case Cause::NotFlushed:
            return "The new archive [" + failure.archive +
                   "] was written but may not be safely on disk: " +
                   fileio::systemMessage(failure.code) + ".";
    }
    // The switch names every cause and has no default, so a compiler can warn when a new cause
    // lacks its sentence. Only a value outside the enumeration gets here.
    return archive + ".";
}

}  // namespace vantor::archive

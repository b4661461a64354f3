/*
 * Turns a RebuildFailure into the status text the user reads. The failure holds the cause and, for
 * some causes, a code, a detail or a CutShort; the paths and layout numbers come from the request,
 * so both must belong to the same rebuild. The shared pieces are built first, then the switch
 * picks the sentence. The endings differ by how far the rebuild had come, so a new cause needs the
 * one that fits.
 */
#include "bsp/rebuild_failure.h"

#include "bsp/bsp_variants.h"
#include "bsp/rebuild.h"
#include "fileio/io_error.h"

namespace vantor::bsp {

std::string rebuildFailureText(const RebuildFailure& failure, const RebuildRequest& request) {
    using Cause = RebuildFailure::Cause;
    // Starts with a space because it is joined straight after a message's full stop.
    constexpr const char* kNothingWritten = " Nothing was written.";
    const std::string reason = fileio::systemMessage(failure.code);
    const std::string original = "The original BSP file [" + request.bspPath + "]";
    const std::string newMap = "The new BSP file [" + request.newBspPath + "]";
    switch (failure.cause) {
        case Cause::NoNewPath:
            return "Could not open New BSP file for writing. [no path was given] Nothing was read "
                   "or written.";
        case Cause::EntitiesUnopened:
            // The sentence the window has always shown, then which file and why.
            return "Could not open entities file for reading. [" + request.entitiesPath + ": " +
                   reason + "]";
        case Cause::EntitiesUnreadable:
            return "Could not read the entities file [" + request.entitiesPath + "]: " + reason +
                   "." + kNothingWritten;
        case Cause::EntitiesTooLarge:
            return "The entities file [" + request.entitiesPath +
                   "] is too large for an entity lump." + kNothingWritten;
        case Cause::EntitiesChanged:
            return "The entities file [" + request.entitiesPath +
                   "] was changed by another program meanwhile." + kNothingWritten;
        case Cause::OriginalUnopened:
            return "Could not open original BSP file for reading. [" + request.bspPath + ": " +
                   reason + "]";
        case Cause::OriginalUnreadable:
            return "Could not read the original BSP file [" + request.bspPath + "]: " + reason +
                   "." + kNothingWritten;
        // Unlike OriginalUnreadable, this read failed once writing had begun, so the message says
        // that the target is unchanged, not that nothing was written.
        case Cause::CopyUnreadable:
            return "Could not read the original BSP file [" + request.bspPath + "]: " + reason +
                   ". The new BSP file [" + request.newBspPath + "] is unchanged.";
        case Cause::OriginalChanged:
            return original + " was changed by another program meanwhile." + kNothingWritten;
        // A failure without its cutShort is described by a default CutShort; value() would throw
        // on the empty optional.
        case Cause::OriginalCutShort:
            return cutShortText(request.bspPath, failure.cutShort.value_or(CutShort{})) +
                   kNothingWritten;
        // The detail is the rest of the sentence and brings its own full stop, as in "has a
        // negative length in lump 3 (offset 80, length -4)."
        case Cause::OriginalLayout:
            return original + " " + failure.detail + kNothingWritten;
        case Cause::NotADirectory:
            return "The lump count " + std::to_string(request.layout.numLumps) +
                   " and entity lump index " + std::to_string(request.layout.entityLumpIndex) +
                   " do not describe a directory." + kNothingWritten;
        case Cause::LayoutUnknown:
            return unknownLayoutText(request.bspPath) + kNothingWritten;
        case Cause::LayoutReadOnly:
            return original +
                   " can be read but not written: its header holds a checksum that no public "
                   "description of its format explains." +
                   kNothingWritten;
        // The std::string is needed: two C strings cannot be joined with +.
        case Cause::NewTooLarge:
            return std::string("The new BSP file would be larger than a BSP file can be.") +
                   kNothingWritten;
        case Cause::NewIsOriginal:
            return newMap +
                   " is the original BSP file. Choose another path for the new BSP "
                   "file." +
                   kNothingWritten;
        case Cause::NewIsEntities:
            return newMap + " is the entities file. Choose another path for the new BSP file." +
                   kNothingWritten;
        case Cause::NewUnopened:
            return "Could not open New BSP file for writing. [" + request.newBspPath + ": " +
                   reason + "]";
        case Cause::NewUnwritten:
            return "Could not write New BSP file [" + request.newBspPath + "]: " + reason +
                   ". The file at that path is unchanged.";
        // Here the new map is already in place, so no ending about an unchanged file applies.
        case Cause::NewNotFlushed:
            return newMap + " was written, but its folder could not be flushed to disk: " + reason +
                   ".";
    }
    // Reached only by a value outside the enumeration. With no default label, a compiler can warn
    // when a new cause has no sentence.
    return {};
}

}  // namespace vantor::bsp

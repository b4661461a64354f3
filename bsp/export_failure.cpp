/*
 * Turns an ExportFailure into the sentence shown to the user. One function words it for an export
 * to an entity file; the other rewords three causes for commands that write no such file and
 * passes the rest on to the first.
 */
#include "bsp/export_failure.h"

#include "bsp/bsp_variants.h"
#include "fileio/io_error.h"

namespace vantor::bsp {

std::string exportFailureText(const ExportFailure& failure, const std::string& bspPath,
                              const std::string& entitiesPath) {
    using Cause = ExportFailure::Cause;
    // Looked up before the switch for every cause, though only causes that carry a system code put
    // it in their sentence.
    const std::string reason = fileio::systemMessage(failure.code);
    switch (failure.cause) {
        case Cause::NoMap:
            return "Could not open BSP file for reading. [no BSP file was chosen]";
        case Cause::MapUnopened:
            // The sentence the window has always shown, then which file and why.
            return "Could not open BSP file for reading. [" + bspPath + ": " + reason + "]";
        case Cause::LayoutUnknown:
            return unknownLayoutText(bspPath) + " Nothing was exported.";
        case Cause::DirectoryUnreadable:
            return "Could not read the BSP file [" + bspPath + "]: " + reason +
                   ". Nothing was exported.";
        // The constructor sets only cause and code, so whoever reports this cause has to fill in
        // lump and mapSize as well, or the sentence shows their defaults, such as a size of 0.
        case Cause::LumpOutside:
            return "The entity lump (offset " + std::to_string(failure.lump.offset) + ", length " +
                   std::to_string(failure.lump.length) + ") lies outside the BSP file [" + bspPath +
                   "] of " + std::to_string(failure.mapSize) + " bytes; nothing was exported.";
        case Cause::SameAsMap:
            return "The entity file [" + entitiesPath + "] is the BSP file [" + bspPath +
                   "]. Choose another name for the entity file. Nothing was exported.";
        case Cause::EntityFileUnopened:
            return "Could not open entity file [" + entitiesPath + "] for writing. [" +
                   entitiesPath + ": " + reason + "]";
        case Cause::LumpUnreadable:
            return "Could not read the BSP file [" + bspPath + "]: " + reason +
                   ". The entity file [" + entitiesPath + "] is unchanged.";
        case Cause::EntityFileUnwritten:
            return "Could not write entity file [" + entitiesPath + "]: " + reason +
                   ". The file is unchanged.";
        case Cause::EntityFileNotFlushed:
            return "The entity file [" + entitiesPath +
                   "] was written, but its folder could not be flushed to disk: " + reason + ".";
    }
    // The switch has no default, which lets a compiler warn about an enumerator without a case; a
    // value outside the enumeration ends up here with an empty text.
    return {};
}

// Readers that write no entity file (apply, diff, check, verify, census, tree) say the same
// failures without "was exported".
std::string lumpReadFailureText(const ExportFailure& failure, const std::string& bspPath) {
    using Cause = ExportFailure::Cause;
    switch (failure.cause) {
        case Cause::DirectoryUnreadable:
            return "Could not read the BSP file [" + bspPath +
                   "]: " + fileio::systemMessage(failure.code) + ". Nothing was written.";
        case Cause::LumpOutside:
            return "The entity lump (offset " + std::to_string(failure.lump.offset) + ", length " +
                   std::to_string(failure.lump.length) + ") lies outside the BSP file [" + bspPath +
                   "] of " + std::to_string(failure.mapSize) + " bytes; nothing was written.";
        case Cause::LayoutUnknown:
            return unknownLayoutText(bspPath);
        // No entity path is passed on, so a cause whose sentence names the entity file would show
        // empty brackets; the causes about opening the map need no other wording.
        default:
            return exportFailureText(failure, bspPath);
    }
}

}  // namespace vantor::bsp

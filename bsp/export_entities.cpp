/*
 * Writes a map's entity lump to a text file and reports each stage as a status text. Both entry
 * points open an EntityLumpSource and hand it, with the result of opening, to one shared routine,
 * which refuses a target that is the map, announces the lump's length and then streams the text
 * through a SafeReplacement. Whatever stops the export ends as one failure, sent as the last
 * status text and stored in the outcome.
 */
#include "bsp/export_entities.h"

#include <vector>

#include "bsp/entity_lump_source.h"
#include "fileio/file_identity.h"
#include "fileio/safe_replacement.h"

namespace vantor::bsp {

namespace {

using Cause = ExportFailure::Cause;

constexpr std::size_t kCopyStep = 1 << 20;

// Writes the lump's text to entitiesPath as a whole or not at all.
std::optional<ExportFailure> writeEntityFile(EntityLumpSource& lump,
                                             const std::string& entitiesPath) {
    // A target without an identity cannot be compared and counts as not being the map.
    const auto sameAsMap = [&](const std::optional<fileio::FileIdentity>& target) {
        return target && *target == lump.map().identity();
    };
    fileio::SafeReplacement out;
    if (!out.begin(entitiesPath)) {
        return ExportFailure(Cause::EntityFileUnopened, out.error().code);
    }
    // The file the replacement will really replace, once links are followed.
    if (sameAsMap(out.targetIdentity())) {
        out.abandon();
        return ExportFailure(Cause::SameAsMap);
    }
    std::vector<char> step(kCopyStep);
    // The end of the lump and a failed write both leave the loop, so it is the result of commit()
    // that tells them apart.
    for (;;) {
        const std::int64_t got = lump.read(step.data(), step.size());
        if (got < 0) {
            out.abandon();
            return ExportFailure(Cause::LumpUnreadable, lump.error().code);
        }
        if (got == 0 || !out.write(step.data(), static_cast<std::size_t>(got))) {
            break;
        }
    }
    if (out.commit()) {
        return std::nullopt;
    }
    // A commit can fail after the new file took the old one's place, so replaced() is asked before
    // the failure is called unwritten.
    if (out.replaced()) {
        return ExportFailure(Cause::EntityFileNotFlushed, out.error().code);
    }
    return ExportFailure(Cause::EntityFileUnwritten, out.error().code);
}

// The export once the lump is opened (or not: opened says why).
ExportOutcome exportOpened(EntityLumpSource& lump, const std::optional<ExportFailure>& opened,
                           const std::string& bspPath, const std::string& entitiesPath,
                           StatusSink& status) {
    ExportOutcome outcome;
    // The copy returned keeps what was filled in before, so a failure while writing still reports
    // length and cutShort.
    const auto fail = [&](const ExportFailure& failure) {
        status.status(exportFailureText(failure, bspPath, entitiesPath));
        outcome.failure = failure;
        return outcome;
    };
    // This must come first: without a successful open(), lump.map() may dereference a null
    // pointer.
    if (opened) {
        return fail(*opened);
    }
    // Writing the text over the map itself would lose the map.
    if (const auto target = fileio::identityOf(entitiesPath);
        target && *target == lump.map().identity()) {
        return fail(ExportFailure(Cause::SameAsMap));
    }
    // This is the directory's length, not the size of the written file: a lump of 100 bytes with 5
    // LFs is reported as 100 but written as 105.
    outcome.length = lump.length();
    outcome.cutShort = lump.cutShort();
    status.status(lump.length() >= 1 ? "Entities present in this BSP file, size " +
                                           std::to_string(lump.length()) + "."
                                     : std::string("No entities in this BSP file."));
    if (const auto failure = writeEntityFile(lump, entitiesPath)) {
        return fail(*failure);
    }
    outcome.written = true;
    std::string exported =
        "Exported entities to [" + entitiesPath + "], size " + std::to_string(lump.length()) + ".";
    if (outcome.cutShort) {
        exported += " " + cutShortText(bspPath, *outcome.cutShort);
    }
    status.status(exported);
    return outcome;
}

}  // namespace

ExportOutcome ExportEntityLump(const std::string& bspPath, const std::string& entitiesPath,
                               const BspLayout& layout, StatusSink& status) {
    EntityLumpSource lump;
    const auto opened = lump.open(bspPath, layout);
    return exportOpened(lump, opened, bspPath, entitiesPath, status);
}

ExportOutcome ExportEntityLump(const fileio::InputFile& map, const std::string& entitiesPath,
                               const BspLayout& layout, StatusSink& status) {
    EntityLumpSource lump;
    const auto opened = lump.open(map, layout);
    return exportOpened(lump, opened, map.path(), entitiesPath, status);
}

}  // namespace vantor::bsp

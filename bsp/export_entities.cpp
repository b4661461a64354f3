#include "bsp/export_entities.h"

#include <vector>

#include "bsp/entity_lump_source.h"
#include "fileio/file_identity.h"
#include "fileio/safe_replacement.h"

namespace vantor::bsp {

namespace {
constexpr std::size_t kCopyStep = 1 << 20;
}  // namespace

ExportOutcome ExportEntityLump(const std::string& bspPath, const std::string& entitiesPath,
                               std::int32_t numLumps, std::int32_t entityLumpIndex,
                               StatusSink& status) {
    ExportOutcome outcome;
    EntityLumpSource lump;
    if (const auto failure = lump.open(bspPath, numLumps, entityLumpIndex)) {
        status.status(*failure);
        return outcome;
    }
    const auto sameAsMap = [&](const std::optional<fileio::FileIdentity>& target) {
        return target && *target == lump.map().identity();
    };
    const std::string refusal = "The entity file [" + entitiesPath + "] is the BSP file [" +
                                bspPath +
                                "]. Choose another name for the entity file. Nothing was exported.";
    // Writing the text over the map itself would lose the map.
    if (sameAsMap(fileio::identityOf(entitiesPath))) {
        status.status(refusal);
        return outcome;
    }
    outcome.length = lump.length();
    outcome.cutShort = lump.cutShort();
    status.status(lump.length() >= 1 ? "Entities present in this BSP file, size " +
                                           std::to_string(lump.length()) + "."
                                     : std::string("No entities in this BSP file."));

    fileio::SafeReplacement out;
    if (!out.begin(entitiesPath)) {
        status.status("Could not open entity file [" + entitiesPath + "] for writing. [" +
                      entitiesPath + ": " + fileio::systemMessage(out.error().code) + "]");
        return outcome;
    }
    // The file the replacement will really replace, once links are followed.
    if (sameAsMap(out.targetIdentity())) {
        out.abandon();
        status.status(refusal);
        return outcome;
    }
    std::vector<char> step(kCopyStep);
    for (;;) {
        const std::int64_t got = lump.read(step.data(), step.size());
        if (got < 0) {
            out.abandon();
            status.status("Could not read the BSP file [" + bspPath +
                          "]: " + fileio::systemMessage(lump.error().code) + ". The entity file [" +
                          entitiesPath + "] is unchanged.");
            return outcome;
        }
        if (got == 0 || !out.write(step.data(), static_cast<std::size_t>(got))) {
            break;
        }
    }
    if (!out.commit()) {
        const std::string reason = fileio::systemMessage(out.error().code);
        status.status(out.replaced() ? "The entity file [" + entitiesPath +
                                           "] was written, but its folder could not be flushed "
                                           "to disk: " +
                                           reason + "."
                                     : "Could not write entity file [" + entitiesPath +
                                           "]: " + reason + ". The file is unchanged.");
        return outcome;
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

}  // namespace vantor::bsp

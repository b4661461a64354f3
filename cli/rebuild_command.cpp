#include "bsp/bsp_variants.h"
#include "bsp/cut_short.h"
#include "bsp/new_map_path.h"
#include "bsp/probe.h"
#include "bsp/rebuild.h"
#include "cli/commands.h"
#include "cli/printing_status.h"
#include "entities/verify_entity_file.h"

namespace vantor::cli {

int runRebuild(const CommandLine& line, CliOutput io) {
    const std::vector<std::string>& paths = line.operands;
    const bool force = line.has("--force");
    if (paths.size() < 2 || paths.size() > 3) {
        return usageError(io,
                          "rebuild takes a map, an entity file and optionally the new map: "
                          "vantor-bsp rebuild MAP ENTITIES [NEWMAP] [--force]");
    }
    bsp::RebuildRequest request;
    request.bspPath = paths[0];
    request.entitiesPath = paths[1];
    request.newBspPath = paths.size() == 3 ? paths[2] : bsp::deriveNewBspPath(paths[0]);

    // A map of a version outside the variant table is not rebuilt, as it is not exported.
    const bsp::ProbeOutcome probe = bsp::ProbeBspFile(request.bspPath);
    printLine(io.out, probe.message);
    if (!probe.recognised) {
        return probe.readError.isSet() ? kReadFailed : 1;
    }

    const entities::VerifyResult check = entities::VerifyEntityFile(request.entitiesPath);
    for (const auto& box : entities::verifyBoxes(check, entities::VerifyCommand::Verify)) {
        printLine(io.out, box.text);
    }
    if (check.opened && check.hasError && !force) {
        io.err << "vantor-bsp: " << request.entitiesPath
               << " does not pass the check; nothing was written (--force writes it anyway).\n";
        return 1;
    }

    request.layout = g_bspLayout;
    PrintingStatus status(io.out);
    const bsp::RebuildOutcome outcome = bsp::RebuildBspWithEntities(request, status);
    if (outcome.failure && outcome.failure->cutShort) {
        io.err << "vantor-bsp: " << bsp::cutShortText(request.bspPath, *outcome.failure->cutShort)
               << "\n";
        io.err.flush();
    }
    return outcome.finished ? 0 : 1;
}

}  // namespace vantor::cli

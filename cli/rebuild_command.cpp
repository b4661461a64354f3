#include "bsp/bsp_variants.h"
#include "bsp/new_map_path.h"
#include "bsp/probe.h"
#include "bsp/rebuild.h"
#include "cli/commands.h"
#include "cli/printing_status.h"
#include "entities/verify_entity_file.h"

namespace vantor::cli {

int runRebuild(const Arguments& args, CliOutput io) {
    std::vector<std::string> paths;
    bool force = false;
    for (const auto& arg : args) {
        if (arg == "--force") {
            force = true;
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() < 2 || paths.size() > 3) {
        return usageError(io,
                          "rebuild takes a map, an entity file and optionally the new map: "
                          "vantor-bsp rebuild MAP ENTITIES [NEWMAP] [--force]");
    }
    bsp::RebuildRequest request;
    request.bspPath = paths[0];
    request.entitiesPath = paths[1];
    request.newBspPath = paths.size() == 3 ? paths[2] : bsp::deriveNewBspPath(paths[0]);

    io.out << bsp::ProbeBspFile(request.bspPath).message << "\n";

    const entities::VerifyResult check = entities::VerifyEntityFile(request.entitiesPath);
    for (const auto& box : entities::verifyBoxes(check, entities::VerifyCommand::Verify)) {
        io.out << box.text << "\n";
    }
    if (check.opened && check.hasError && !force) {
        io.err << "vantor-bsp: " << request.entitiesPath
               << " does not pass the check; nothing was written (--force writes it anyway).\n";
        return 1;
    }

    request.numLumps = g_numLumps;
    request.entityLumpIndex = g_entityLumpIndex;
    PrintingStatus status(io.out);
    const bsp::RebuildOutcome outcome = bsp::RebuildBspWithEntities(request, status);
    return outcome.finished ? 0 : 1;
}

}  // namespace vantor::cli

/*
 * Writes a new map from an existing one and an entity text, in stages that can each stop the next:
 * the source is probed, the text is checked against the grammar, and only then is the map rebuilt.
 * The new map ends either as a file or as a member of an archive, and the source's navigation
 * follows it unless --no-aas is given. For an archive, map and navigation are staged together and
 * written by one call; a plain map is already written when its navigation is carried over.
 */
#include <variant>
#include <vector>

#include "archive/archive_edits.h"
#include "archive/archive_path.h"
#include "archive/input_file.h"
#include "bsp/bsp_variants.h"
#include "bsp/cut_short.h"
#include "bsp/navigation_file.h"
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

    // The map may be a member of an archive, unpacked into memory.
    const archive::OpenedInput opened = archive::openInput(request.bspPath);
    if (std::holds_alternative<archive::ArchiveFailure>(opened)) {
        io.err << "vantor-bsp: " << archive::openFailureText(opened) << "\n";
        return 1;
    }
    // Null for a map that is a plain file. Otherwise it points into opened, which must therefore
    // outlive the rebuild that is given request.original.
    const auto* original = std::get_if<fileio::InputFile>(&opened);
    // A map of a version outside the variant table is not rebuilt, as it is not exported.
    const bsp::ProbeOutcome probe =
        original ? bsp::ProbeBspFile(*original) : bsp::ProbeBspFile(request.bspPath);
    printLine(io.out, probe.message);
    if (!probe.recognised) {
        return probe.readError.isSet() ? kReadFailed : 1;
    }

    const entities::VerifyResult check = entities::VerifyEntityFile(request.entitiesPath);
    for (const auto& box : entities::verifyBoxes(check, entities::VerifyCommand::Verify)) {
        printLine(io.out, box.text);
    }
    // Only a text that was opened and breaks the grammar is refused here; one that could not be
    // opened goes on to the rebuild, with or without --force.
    if (check.opened && check.hasError && !force) {
        io.err << "vantor-bsp: " << request.entitiesPath
               << " does not pass the check; nothing was written (--force writes it anyway).\n";
        return 1;
    }

    request.layout = g_bspLayout;
    request.original = original;
    // A new map inside an archive waits in a file without a name until the archive is written.
    archive::ArchiveEdits archives;
    const bool intoArchive = archive::splitMemberPath(request.newBspPath).has_value();
    if (intoArchive) {
        // Opened before the rebuild, so an archive that fails here stops the command before a new
        // map is made.
        if (const auto failure = archives.open({request.newBspPath})) {
            io.err << "vantor-bsp: " << *failure << " Nothing was written.\n";
            return 1;
        }
        request.unnamedFolder = archives.stagingFolder(request.newBspPath);
    }
    PrintingStatus status(io.out);
    bsp::RebuildOutcome outcome = bsp::RebuildBspWithEntities(request, status);
    if (outcome.failure && outcome.failure->cutShort) {
        io.err << "vantor-bsp: " << bsp::cutShortText(request.bspPath, *outcome.failure->cutShort)
               << "\n";
        io.err.flush();
    }
    if (!outcome.finished) {
        return 1;
    }
    const bool navigation = !line.has("--no-aas");
    if (intoArchive) {
        std::vector<std::string> statuses;
        const auto failure = archives.stage(
            request.newBspPath, std::move(*outcome.newMap),
            navigation ? archive::navigationBeside(request.bspPath) : std::nullopt, statuses);
        archive::ArchiveEdits::Written written;
        // After a failed stage writeAll is not called and written stays empty, yet the texts that
        // stage gathered are still printed ahead of the failure.
        if (!failure) {
            written = archives.writeAll();
        }
        statuses.insert(statuses.end(), written.statuses.begin(), written.statuses.end());
        for (const std::string& text : statuses) {
            printLine(io.out, text);
        }
        if (failure || !written.failures.empty()) {
            io.err << "vantor-bsp: " << (failure ? *failure : written.failures.front()) << "\n";
            return 1;
        }
        return 0;
    }
    if (!navigation) {
        return 0;
    }
    const bsp::NavigationCarried carried =
        archive::carryNavigation(request.bspPath, request.newBspPath);
    switch (carried.result) {
        case bsp::NavigationCarried::Result::NoneBeside:
            return 0;
        case bsp::NavigationCarried::Result::Written:
            printLine(io.out, carried.text);
            return 0;
        case bsp::NavigationCarried::Result::Unnamed:
        case bsp::NavigationCarried::Result::Failed:
            break;
    }
    // By now the new map is written; status 1 says that its navigation did not follow as it
    // should.
    io.err << "vantor-bsp: " << carried.text << "\n";
    return 1;
}

}  // namespace vantor::cli

#include "bsp/bsp_variants.h"
#include "bsp/export_entities.h"
#include "bsp/probe.h"
#include "cli/commands.h"
#include "cli/printing_status.h"

namespace vantor::cli {

int runExport(const Arguments& args, CliOutput io) {
    std::string map;
    std::string output = "entities.txt";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 == args.size()) {
                return usageError(io, "-o needs a file name: vantor-bsp export MAP [-o FILE]");
            }
            output = args[++i];
        } else if (map.empty()) {
            map = args[i];
        } else {
            return usageError(io, "export takes one map file: vantor-bsp export MAP [-o FILE]");
        }
    }
    if (map.empty() || output.empty()) {
        return usageError(io, "export needs a map file: vantor-bsp export MAP [-o FILE]");
    }
    const bsp::ProbeOutcome probe = bsp::ProbeBspFile(map);
    io.out << probe.message << "\n";
    if (!probe.recognised) {
        return 1;
    }
    PrintingStatus status(io.out);
    const bsp::ExportOutcome outcome =
        bsp::ExportEntityLump(map, output, g_numLumps, g_entityLumpIndex, status);
    return outcome.written ? 0 : 1;
}

}  // namespace vantor::cli

#include <variant>

#include "archive/input_file.h"
#include "bsp/bsp_variants.h"
#include "bsp/cut_short.h"
#include "bsp/export_entities.h"
#include "bsp/probe.h"
#include "cli/commands.h"
#include "cli/printing_status.h"

namespace vantor::cli {

int runExport(const CommandLine& line, CliOutput io) {
    if (line.operands.size() != 1) {
        return usageError(io, "export takes one map file: vantor-bsp export MAP [-o FILE]");
    }
    const std::string& map = line.operands[0];
    const std::string output = line.value("-o").value_or("entities.txt");
    if (map.empty() || output.empty()) {
        return usageError(io,
                          "export needs a map file and a file name to write: vantor-bsp "
                          "export MAP [-o FILE]");
    }
    const archive::OpenedInput opened = archive::openInput(map);
    if (std::holds_alternative<archive::ArchiveFailure>(opened)) {
        io.err << "vantor-bsp: " << archive::openFailureText(opened) << "\n";
        return 1;
    }
    const auto* file = std::get_if<fileio::InputFile>(&opened);
    const bsp::ProbeOutcome probe = file ? bsp::ProbeBspFile(*file) : bsp::ProbeBspFile(map);
    printLine(io.out, probe.message);
    if (!probe.recognised) {
        return probe.readError.isSet() ? kReadFailed : 1;
    }
    PrintingStatus status(io.out);
    const bsp::ExportOutcome outcome =
        file ? bsp::ExportEntityLump(*file, output, g_bspLayout, status)
             : bsp::ExportEntityLump(map, output, g_bspLayout, status);
    if (outcome.cutShort) {
        // The file holds zeros for what the map lacks: written, but not the map's whole text.
        io.err << "vantor-bsp: " << bsp::cutShortText(map, *outcome.cutShort) << "\n";
        io.err.flush();
        return 1;
    }
    return outcome.written ? 0 : 1;
}

}  // namespace vantor::cli

/*
 * Copies the entity text of one map to a file or to standard output. runExport opens the input
 * once and passes that handle on if it has one, or else the path. It probes the map first and goes
 * on only if the map is recognised. For "-o -" the separate path streams the lump itself and keeps
 * its status texts on io.err, so that io.out carries nothing but entity text.
 */
#include <variant>
#include <vector>

#include "archive/input_file.h"
#include "bsp/bsp_variants.h"
#include "bsp/cut_short.h"
#include "bsp/entity_lump_source.h"
#include "bsp/export_entities.h"
#include "bsp/probe.h"
#include "cli/commands.h"
#include "cli/printing_status.h"

namespace vantor::cli {

namespace {

// "-o -": the text goes to standard output, so the status texts go to standard error.
int exportToStandardOutput(const std::string& map, const fileio::InputFile* file, CliOutput io) {
    // A null file means that the input was not opened as an InputFile, so the path is used
    // instead; the same choice is made again for the lump below.
    const bsp::ProbeOutcome probe = file ? bsp::ProbeBspFile(*file) : bsp::ProbeBspFile(map);
    printLine(io.err, probe.message);
    if (!probe.recognised) {
        return probe.readError.isSet() ? kReadFailed : 1;
    }
    const std::string target = "standard output";
    bsp::EntityLumpSource lump;
    const auto failure =
        file ? lump.open(*file, probe.layout) : lump.open(map, probe.layout);
    if (failure) {
        printLine(io.err, bsp::exportFailureText(*failure, map, target));
        return 1;
    }
    printLine(io.err, lump.length() >= 1 ? "Entities present in this BSP file, size " +
                                               std::to_string(lump.length()) + "."
                                         : std::string("No entities in this BSP file."));
    constexpr std::size_t kStep = 1 << 20;
    std::vector<char> step(kStep);
    // A positive result is the number of bytes got, 0 ends the loop and a negative one is an
    // error. With steps of 1 MiB, a lump of 2.5 MiB takes at least three reads and is never held
    // whole.
    for (std::int64_t got; (got = lump.read(step.data(), step.size())) != 0;) {
        if (got < 0) {
            printLine(io.err, bsp::exportFailureText(
                                  bsp::ExportFailure(bsp::ExportFailure::Cause::LumpUnreadable,
                                                     lump.error().code),
                                  map, target));
            // Pieces written before the error have already gone to the stream and cannot be taken
            // back, so the status is what tells a consumer that the text is incomplete.
            return 1;
        }
        io.out.write(step.data(), static_cast<std::streamsize>(got));
    }
    io.out.flush();
    std::string exported =
        "Exported entities to [" + target + "], size " + std::to_string(lump.length()) + ".";
    if (lump.cutShort()) {
        exported += " " + bsp::cutShortText(map, *lump.cutShort());
    }
    printLine(io.err, exported);
    return lump.cutShort() ? 1 : 0;
}

}  // namespace

int runExport(const CommandLine& line, CliOutput io) {
    if (line.operands.size() != 1) {
        return usageError(io, "export takes one map file: vantor-bsp export MAP [-o FILE]");
    }
    const std::string& map = line.operands[0];
    // The default applies when -o is absent. An -o given with an empty value stays empty and is
    // refused below.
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
    // This branch comes before the probe because the code below prints its status texts to io.out,
    // where they would mix with the exported text.
    if (output == "-") {
        return exportToStandardOutput(map, file, io);
    }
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

/*
 * Prints the probe's message for one map, either a plain file or a member of an archive unpacked
 * beforehand.
 */
#include <variant>

#include "archive/input_file.h"
#include "bsp/probe.h"
#include "cli/commands.h"

namespace vantor::cli {

int runProbe(const CommandLine& line, CliOutput io) {
    if (line.operands.size() != 1) {
        return usageError(io, "probe takes one map file: vantor-bsp probe MAP");
    }
    const archive::OpenedInput opened = archive::openInput(line.operands[0]);
    if (std::holds_alternative<archive::ArchiveFailure>(opened)) {
        io.err << "vantor-bsp: " << archive::openFailureText(opened) << "\n";
        return 1;
    }
    const auto* map = std::get_if<fileio::InputFile>(&opened);
    const bsp::ProbeOutcome outcome =
        map ? bsp::ProbeBspFile(*map) : bsp::ProbeBspFile(line.operands[0]);
    printLine(io.out, outcome.message);
    // A read error outranks the verdict: kReadFailed says that reading went wrong, 1 that the map
    // was read and not recognised.
    return outcome.readError.isSet() ? kReadFailed : outcome.recognised ? 0 : 1;
}

}  // namespace vantor::cli

#include "bsp/probe.h"
#include "cli/commands.h"

namespace vantor::cli {

int runProbe(const CommandLine& line, CliOutput io) {
    if (line.operands.size() != 1) {
        return usageError(io, "probe takes one map file: vantor-bsp probe MAP");
    }
    const bsp::ProbeOutcome outcome = bsp::ProbeBspFile(line.operands[0]);
    printLine(io.out, outcome.message);
    return outcome.readError.isSet() ? kReadFailed : outcome.recognised ? 0 : 1;
}

}  // namespace vantor::cli

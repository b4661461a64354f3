#include "bsp/probe.h"
#include "cli/commands.h"

namespace vantor::cli {

int runProbe(const Arguments& args, CliOutput io) {
    if (args.size() != 1) {
        return usageError(io, "probe takes one map file: vantor-bsp probe MAP");
    }
    const bsp::ProbeOutcome outcome = bsp::ProbeBspFile(args[0]);
    io.out << outcome.message << "\n";
    return outcome.recognised ? 0 : 1;
}

}  // namespace vantor::cli

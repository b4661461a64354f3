#pragma once

#include <ostream>

#include "cli/command_line.h"
#include "cli/commands.h"

namespace vantor::cli {

// The commands that take several inputs draw their progress bar on io.progress.
int runApply(const CommandLine& line, CliOutput io);
int runCensus(const CommandLine& line, CliOutput io);
int runVerify(const CommandLine& line, CliOutput io);
int runDiff(const CommandLine& line, CliOutput io);
int runCheck(const CommandLine& line, CliOutput io);

}  // namespace vantor::cli

#pragma once

#include <ostream>

#include "cli/command_line.h"
#include "cli/commands.h"

namespace vantor::cli {

// The commands that take several inputs draw their progress bar on progress, the raw standard
// error of a terminal (null when standard error is no terminal): the bar's carriage returns
// must reach it unescaped.
int runApply(const CommandLine& line, CliOutput io, std::ostream* progress);
int runCensusInputs(const CommandLine& line, CliOutput io, std::ostream* progress);
int runVerifyInputs(const CommandLine& line, CliOutput io, std::ostream* progress);
int runDiff(const CommandLine& line, CliOutput io);
int runCheck(const CommandLine& line, CliOutput io, std::ostream* progress);

}  // namespace vantor::cli

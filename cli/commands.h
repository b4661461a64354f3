#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vantor::cli {

struct CliOutput {
    std::ostream& out;  // results
    std::ostream& err;  // the tool's own errors, as "vantor-bsp: <sentence>"
};

using Arguments = std::vector<std::string>;

// Exit status of a command line that the tool cannot run (unknown command, missing argument).
constexpr int kUsageError = 64;

// Runs one command line (without the program name) and returns the exit status.
int runVantorBsp(const Arguments& args, CliOutput io);

// Each command gets its arguments after the command name.
int runProbe(const Arguments& args, CliOutput io);
int runInfo(const Arguments& args, CliOutput io);
int runExport(const Arguments& args, CliOutput io);
int runVerify(const Arguments& args, CliOutput io);
int runRebuild(const Arguments& args, CliOutput io);
int runCensus(const Arguments& args, CliOutput io);
int runPurge(const Arguments& args, CliOutput io);
int runTree(const Arguments& args, CliOutput io);

// Writes "vantor-bsp: <sentence>" to standard error and returns kUsageError.
int usageError(CliOutput io, const std::string& sentence);

}  // namespace vantor::cli

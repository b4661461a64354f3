#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/parallel_inputs.h"

namespace vantor::cli {

// What census, verify and check share when they take several inputs.
struct InputList {
    std::vector<std::string> files;
    unsigned jobs = 1;
    bool json = false;
    std::optional<ProgressBar> bar;

    ProgressBar* progress() { return bar ? &*bar : nullptr; }
};

// Reads the inputs (each bare archive standing for its maps), -j and --json; returns a usage error's status when they are wrong, else
// nothing. The bar is set up when io has a progress stream and there are several files.
std::optional<int> readInputList(const CommandLine& line, CliOutput io, const std::string& command,
                                 const std::string& usage, InputList& list);

// The line before each file's block of results when there are several: "==> FILE <==", with an
// empty line before every block but the first, as head(1) does.
void printBlockHeader(std::ostream& out, std::size_t index, const std::string& file);

// "3 inputs: 2 read, 1 not readable (a.txt)" parts: a count and, when there are any, the names.
std::string countWithNames(std::size_t count, const std::string& what,
                           const std::vector<std::string>& names);

}  // namespace vantor::cli

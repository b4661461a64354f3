#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"

namespace vantor::cli {

// The exit status of a map command whose map could not be read (an I/O error).
constexpr int kReadFailed = 2;

struct CliOutput {
    std::ostream& out;  // results
    std::ostream& err;  // the tool's own errors, as "vantor-bsp: <sentence>"
    // Set when the stream is a terminal: control bytes are then shown escaped (see
    // terminal_text.h); into a pipe or a file they stay exact.
    bool outIsTerminal = false;
    bool errIsTerminal = false;
    // The raw standard error of a terminal, for the progress bar of the commands that take
    // several inputs (null when standard error is no terminal): the bar's carriage returns must
    // reach it unescaped.
    std::ostream* progress = nullptr;
    // The terminal's width for the bar, asked at each redraw; null when it is not known.
    std::size_t (*progressColumns)() = nullptr;
};

using Arguments = std::vector<std::string>;

// Exit status of a command line that the tool cannot run (unknown command, missing argument).
constexpr int kUsageError = 64;

// Runs one command line (without the program name) and returns the exit status.
int runVantorBsp(const Arguments& args, CliOutput io);

// Each command gets its arguments after the command name, split into its options and operands.
int runProbe(const CommandLine& line, CliOutput io);
int runInfo(const CommandLine& line, CliOutput io);
int runExport(const CommandLine& line, CliOutput io);
int runRebuild(const CommandLine& line, CliOutput io);
int runPurge(const CommandLine& line, CliOutput io);
int runTree(const CommandLine& line, CliOutput io);
int runList(const CommandLine& line, CliOutput io);

// Writes "vantor-bsp: <sentence>" to standard error and returns kUsageError.
int usageError(CliOutput io, const std::string& sentence);

// Prints a status line or a message box text, then a line feed, and flushes, so that each one
// is out as it happens even if the tool is stopped before it ends. Bulk output (tree, census)
// is written without this, in large writes.
void printLine(std::ostream& out, std::string_view text);

// Exit status of census and tree when the reading ended at a line that breaks the grammar.
constexpr int kStoppedEarly = 1;
// "<path>: line <line> breaks the grammar; the <what>.": the census and the tree end there, so
// what they print covers only the text before it.
std::string stoppedAtLineText(const std::string& path, std::int64_t line, std::string_view what);

}  // namespace vantor::cli

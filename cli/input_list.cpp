/*
 * Gathers the inputs, job count and output form that commands over several inputs share, and words
 * the header and count lines of their results. A command line that is wrong ends in usageError's
 * status, which the caller must return; an empty optional means go on.
 */
#include "cli/input_list.h"

#include "archive/input_file.h"

namespace vantor::cli {

std::optional<int> readInputList(const CommandLine& line, CliOutput io, const std::string& command,
                                 const std::string& usage, InputList& list) {
    if (line.operands.empty()) {
        return usageError(io, command + " takes one or more entities files or maps: " + usage);
    }
    list.files = archive::expandArchives(line.operands);
    list.json = line.has("--json");
    list.jobs = defaultJobs();
    if (const auto value = line.value("-j")) {
        // parseJobs gives 0 for "0", "4x" and "2000" alike, so one test catches them.
        list.jobs = parseJobs(*value);
        if (list.jobs == 0) {
            return usageError(io, "-j takes a number of inputs to run at once, from 1 to 1024.");
        }
    }
    // Tested after expansion: one archive can stand for several maps and so earn a bar.
    if (io.progress && list.files.size() > 1) {
        list.bar.emplace(*io.progress, command, list.files.size(), io.progressColumns);
    }
    return std::nullopt;
}

void printBlockHeader(std::ostream& out, std::size_t index, const std::string& file) {
    out << (index > 0 ? "\n==> " : "==> ") << file << " <==\n";
}

std::string countWithNames(std::size_t count, const std::string& what,
                           const std::vector<std::string>& names) {
    std::string text = std::to_string(count) + " " + what;
    if (!names.empty()) {
        text += " (";
        for (std::size_t i = 0; i < names.size(); ++i) {
            text += (i > 0 ? ", " : "") + names[i];
        }
        text += ")";
    }
    return text;
}

}  // namespace vantor::cli

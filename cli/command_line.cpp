/*
 * Sorts a command's arguments into options and operands in one pass from left to right, checking
 * each option against the table the command passes in. The first argument that does not fit sets
 * error and ends the pass with whatever was gathered so far, so error has to be read before the
 * rest. Options keep their order and repeats, and the lookups search that list afterwards.
 */
#include "cli/command_line.h"

#include <algorithm>

namespace vantor::cli {

bool CommandLine::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(),
                       [&](const auto& option) { return option.first == name; });
}

// Searches from the back, so "-o a -o b" gives b. A flag that was given yields an empty string,
// not nullopt.
std::optional<std::string> CommandLine::value(std::string_view name) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it) {
        if (it->first == name) {
            return it->second;
        }
    }
    return std::nullopt;
}

CommandLine splitCommandLine(std::span<const std::string> args,
                             std::span<const KnownOption> known) {
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            line.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // A long option may carry its value after "=", as getopt_long allows.
        const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
        // "--out=x=y" splits at the first "=" into "--out" and "x=y"; without "=", npos keeps the
        // whole argument. A short "-o=x" is not split and is looked up whole.
        const std::string_view name = std::string_view(arg).substr(0, equals);
        const auto option = std::find_if(
            known.begin(), known.end(), [&](const KnownOption& each) { return each.name == name; });
        if (option != known.end() && equals != std::string::npos) {
            if (option->valueName.empty()) {
                line.error = std::string(name) + " takes no value";
                return line;
            }
            // The stored name is a view of the table's text, not of the argument, so that text
            // must outlive the result.
            line.options.emplace_back(option->name, arg.substr(equals + 1));
            continue;
        }
        if (option == known.end()) {
            line.error = "unknown option \"" + arg +
                         "\" (put -- before a file name that begins "
                         "with -)";
            return line;
        }
        if (option->valueName.empty()) {
            line.options.emplace_back(option->name, std::string());
        } else if (i + 1 == args.size()) {
            line.error = arg + " needs " + std::string(option->valueName);
            return line;
        } else {
            line.options.emplace_back(option->name, args[++i]);
        }
    }
    return line;
}

}  // namespace vantor::cli

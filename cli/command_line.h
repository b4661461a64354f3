#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantor::cli {

// One option a command knows. An option with a value takes the next argument whatever it is
// (even "--" or one that begins with "-"), as getopt does.
struct KnownOption {
    std::string_view name;       // "-o", "--force"
    std::string_view valueName;  // what the value is, e.g. "a file name"; empty for a flag
};

// A command's arguments split into options and operands. Options may come before, between or
// after the operands; "--" ends the options, and every argument after it is an operand. A lone
// "-" is an operand too.
struct CommandLine {
    std::vector<std::string> operands;
    std::vector<std::pair<std::string_view, std::string>> options;  // in order, value or ""
    std::string error;  // why the arguments could not be split; empty when they could

    bool has(std::string_view name) const;
    // The value of the option's last occurrence.
    std::optional<std::string> value(std::string_view name) const;
};

CommandLine splitCommandLine(std::span<const std::string> args, std::span<const KnownOption> known);

}  // namespace vantor::cli

#include <algorithm>
#include <string_view>

#include "cli/commands.h"

namespace vantor::cli {

namespace {

struct Command {
    std::string_view name;
    std::string_view synopsis;
    std::string_view summary;
    int (*run)(const Arguments&, CliOutput);
};

constexpr Command kCommands[] = {
    {"probe", "probe MAP", "identify the map's variant from its header version", runProbe},
    {"info", "info MAP", "identify the map and list its lump directory", runInfo},
    {"export", "export MAP [-o FILE]", "write the entity lump as text (default entities.txt)",
     runExport},
    {"verify", "verify FILE", "check entity text against the grammar", runVerify},
    {"census", "census FILE", "count the entities of each classname", runCensus},
    {"purge", "purge FILE CLASSNAME", "remove every entity of one classname from FILE", runPurge},
    {"tree", "tree FILE", "show the entities as a tree grouped by classname", runTree},
    {"rebuild", "rebuild MAP ENTITIES [NEWMAP] [--force]",
     "write a new map whose entity lump is ENTITIES' text", runRebuild},
};

void printHelp(std::ostream& out) {
    out << "Usage: vantor-bsp COMMAND ARGUMENTS\n"
           "Edits the entity lump of BSP map files.\n\n"
           "Commands:\n";
    for (const auto& command : kCommands) {
        std::string synopsis(command.synopsis);
        synopsis.resize(std::max<std::size_t>(synopsis.size(), 42), ' ');
        out << "  " << synopsis << "  " << command.summary << "\n";
    }
    out << "\n  --help                                      show this help\n"
           "  --version                                   show the version\n";
}

}  // namespace

int usageError(CliOutput io, const std::string& sentence) {
    io.err << "vantor-bsp: " << sentence << "\n";
    return kUsageError;
}

int runVantorBsp(const Arguments& args, CliOutput io) {
    if (args.empty()) {
        printHelp(io.err);
        return kUsageError;
    }
    const std::string& name = args.front();
    if (name == "--help" || name == "-h" || name == "help") {
        printHelp(io.out);
        return 0;
    }
    if (name == "--version") {
        io.out << "vantor-bsp 1.2r\n";
        return 0;
    }
    for (const auto& command : kCommands) {
        if (command.name == name) {
            return command.run(Arguments(args.begin() + 1, args.end()), io);
        }
    }
    return usageError(io, "unknown command \"" + name + "\"; see vantor-bsp --help.");
}

}  // namespace vantor::cli

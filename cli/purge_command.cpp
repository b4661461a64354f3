#include "cli/commands.h"
#include "entities/purge.h"

namespace vantor::cli {

namespace {
constexpr int kNothingDone = 2;
}  // namespace

int runPurge(const CommandLine& line, CliOutput io) {
    const std::vector<std::string>& args = line.operands;
    if (args.size() != 2) {
        return usageError(io,
                          "purge takes an entities file and a classname: vantor-bsp purge FILE "
                          "CLASSNAME");
    }
    const std::string& path = args[0];
    const std::string& classname = args[1];
    const entities::PurgeResult result = entities::PurgeClassname(path, classname);
    if (result.outcome != entities::PurgeResult::Outcome::Purged) {
        io.err << "vantor-bsp: " << entities::purgeFailureText(result, path) << "\n";
        return kNothingDone;
    }
    printLine(io.out, entities::purgeMessageBox(result, classname).text);
    return 0;
}

}  // namespace vantor::cli

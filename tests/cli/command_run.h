#pragma once

#include <sstream>
#include <string>

#include "cli/commands.h"

namespace vantor::test {

// What one command line of the tool gave: its status and both streams.
struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

inline CommandRun runTool(const cli::Arguments& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::runVantorBsp(args, {out, err});
    return {status, out.str(), err.str()};
}

}  // namespace vantor::test

// The tree the tool prints against its plain reference on any text.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "fuzz/fuzz_workspace.h"
#include "fuzz/reference_entities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const auto& workspace = fuzz::FuzzWorkspace::instance();
    workspace.writeFile("e.txt", raw);
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::runVantorBsp({"tree", workspace.file("e.txt")}, {out, err});
    if (status != 0 || out.str() != fuzz::reference::tree(raw)) {
        std::abort();
    }
    return 0;
}

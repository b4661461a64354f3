// The probe and the export over any map bytes: never a crash, never a read out of bounds, and
// the exported text is the lump with each LF as CR LF.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bsp/bsp_variants.h"
#include "bsp/export_entities.h"
#include "bsp/probe.h"
#include "fuzz/fuzz_workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor;
    const auto& workspace = fuzz::FuzzWorkspace::instance();
    workspace.clear();
    workspace.writeFile("map.bsp", data, size);
    g_numLumps = 0;
    g_entityLumpIndex = 0;
    bsp::ProbeBspFile(workspace.file("map.bsp"));
    StatusLog status;
    const auto outcome =
        bsp::ExportEntityLump(workspace.file("map.bsp"), workspace.file("entities.txt"), g_numLumps,
                              g_entityLumpIndex, status);
    if (outcome.written) {
        const std::string text = workspace.readFile("entities.txt");
        std::size_t lineFeeds = 0;
        for (const char c : text) {
            lineFeeds += c == '\n';
        }
        const std::size_t expected =
            outcome.length > 0 ? static_cast<std::size_t>(outcome.length) : 0;
        if (text.size() != expected + lineFeeds) {
            std::abort();
        }
    }
    return 0;
}

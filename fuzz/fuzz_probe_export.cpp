// The probe and the export over any map bytes: never a crash, never a read out of bounds, the
// exported text is the lump with each LF as CR LF, and a map that ends before its directory or
// any of its lumps does is said to be cut short.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bsp/bsp_layout.h"
#include "bsp/bsp_variants.h"
#include "bsp/export_entities.h"
#include "bsp/probe.h"
#include "fuzz/fuzz_workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor;
    const auto& workspace = fuzz::FuzzWorkspace::instance();
    workspace.clear();
    workspace.writeFile("map.bsp", data, size);
    g_bspLayout = bsp::BspLayout{};
    bsp::ProbeBspFile(workspace.file("map.bsp"));
    StatusLog status;
    const bsp::BspLayout layout = g_bspLayout;
    const auto outcome = bsp::ExportEntityLump(workspace.file("map.bsp"),
                                               workspace.file("entities.txt"), layout, status);
    // Cut short when the file ends inside its directory or inside any lump that starts in it.
    const auto n = static_cast<std::int64_t>(layout.entryCount());
    bool cut = static_cast<std::int64_t>(size) < layout.directoryEnd();
    for (std::int64_t i = 0; !cut && i < n; ++i) {
        const auto lump =
            layout.entryFromBytes(data + layout.headerSize + static_cast<std::size_t>(8 * i));
        cut = lump.length > 0 && lump.offset >= 0 &&
              std::int64_t{lump.offset} + lump.length > static_cast<std::int64_t>(size);
    }
    if (outcome.written && (outcome.cutShort.has_value() != cut ||
                            (cut && status.last().find("is cut short") == std::string::npos))) {
        std::abort();
    }
    if (outcome.written) {
        const std::string text = workspace.readFile("entities.txt");
        std::size_t lineFeeds = 0;
        for (const char c : text) {
            lineFeeds += c == '\n';
        }
        // A lump cut short reads as zeros, up to the size of the file.
        const std::size_t expected =
            outcome.length > 0 ? std::min(static_cast<std::size_t>(outcome.length), size) : 0;
        if (text.size() != expected + lineFeeds) {
            std::abort();
        }
    }
    return 0;
}

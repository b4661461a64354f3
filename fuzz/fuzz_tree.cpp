// The tree the tool prints against its plain reference on any text, read from memory.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "entities/entity_tree_text.h"
#include "fuzz/reference_entities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    fileio::MemorySource source(raw);
    std::string printed;
    const auto result =
        entities::RenderEntityTree(source, [&](std::string_view part) { printed.append(part); });
    if (!result.readable() || printed != fuzz::reference::tree(raw)) {
        std::abort();
    }
    return 0;
}

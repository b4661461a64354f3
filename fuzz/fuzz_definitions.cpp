// The .def and FGD readers on any text, read from memory, and the check of a small map against
// what they read. The first byte picks the reader; an FGD's includes get the same text again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "entities/definitions_reader.h"
#include "entities/map_check.h"
#include "fileio/byte_source.h"

namespace {

const char* const kMap =
    "{\n\"classname\" \"worldspawn\"\n\"wad\" \"a\"\n}\n"
    "{\n\"classname\" \"light\"\n\"origin\" \"8 8 8\"\n\"style\" \"1\"\n\"spawnflags\" \"7\"\n"
    "\"targetname\" \"t\"\n}\n"
    "{\n\"classname\" \"func_door\"\n\"targetname\" \"t\"\n\"target\" \"t\"\n}\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor::entities;
    if (size == 0) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    EntityDefinitions definitions;
    std::vector<DefinitionsFault> faults;
    if ((data[0] & 1) == 0) {
        readDefFile(text, "fuzz.def", definitions, faults);
    } else {
        const IncludeLoader load = [&](const std::string& name) -> std::optional<IncludedText> {
            return IncludedText{name, text};
        };
        readFgdFile(text, "fuzz.fgd", definitions, faults, load);
    }
    for (auto& fault : definitions.resolve()) {
        faults.push_back(std::move(fault));
    }
    for (const DefinitionsFault& fault : faults) {
        if (fault.line < 1 || fault.message.empty()) {
            std::abort();
        }
    }
    for (const char* name : {"light", "func_door", "worldspawn"}) {
        const ResolvedClass* found = definitions.find(name);
        if (found != nullptr && (found->name != name || found->kind == ClassKind::Base)) {
            std::abort();
        }
    }
    vantor::fileio::MemorySource source(kMap);
    const MapCheckResult result = checkEntityText(source, &definitions, ProblemPolicy{});
    if (!result.readable() || result.entityCount != 3) {
        std::abort();
    }
    return 0;
}

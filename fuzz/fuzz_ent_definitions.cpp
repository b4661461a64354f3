// The XML .ent reader on any text, read from memory, and the check of a small map against what
// it read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "entities/definitions_reader.h"
#include "entities/map_check.h"
#include "fileio/byte_source.h"

namespace {

// Two entities, a number the check below relies on. The light sets three flag bits (7 is 1 + 2 +
// 4), targets itself through "t", and has a value of "light" that is no number.
const char* const kMap =
    "{\n\"classname\" \"worldspawn\"\n}\n"
    "{\n\"classname\" \"light\"\n\"origin\" \"8 8 8\"\n\"style\" \"1\"\n\"spawnflags\" \"7\"\n"
    "\"targetname\" \"t\"\n\"target\" \"t\"\n\"light\" \"x\"\n}\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor::entities;
    const std::string text(reinterpret_cast<const char*>(data), size);
    EntityDefinitions definitions;
    std::vector<DefinitionsFault> faults;
    readEntFile(text, "fuzz.ent", definitions, faults);
    // Faults found by resolving join those found by reading, so both kinds must carry a line of at
    // least 1, a message and the name passed to the reader.
    for (auto& fault : definitions.resolve()) {
        faults.push_back(std::move(fault));
    }
    for (const DefinitionsFault& fault : faults) {
        if (fault.line < 1 || fault.message.empty() || fault.file != "fuzz.ent") {
            std::abort();
        }
    }
    // Input that defines neither class is fine: a null result passes, and only a class that is
    // found must bear the name asked for.
    for (const char* name : {"light", "worldspawn"}) {
        const ResolvedClass* found = definitions.find(name);
        if (found != nullptr && found->name != name) {
            std::abort();
        }
    }
    vantor::fileio::MemorySource source(kMap);
    const MapCheckResult result = checkEntityText(source, &definitions, ProblemPolicy{});
    if (!result.readable() || result.entityCount != 2) {
        std::abort();
    }
    return 0;
}

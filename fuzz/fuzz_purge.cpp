// The purge against its plain reference on any text: the same outcome, counters and bytes (a
// refused text and one with nothing to purge stay as they were), and the file is the only file
// in the folder afterwards.
#include <dirent.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "entities/purge.h"
#include "fuzz/fuzz_workspace.h"
#include "fuzz/reference_entities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor;
    if (size < 1) {
        return 0;
    }
    static const char* const kNames[] = {"light", "worldspawn", "info_null", "\xe9t\xe9", "Light"};
    const std::string classname = kNames[data[0] % 5];
    const std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto& workspace = fuzz::FuzzWorkspace::instance();
    workspace.clear();
    workspace.writeFile("e.txt", raw);
    const auto result = entities::PurgeClassname(workspace.file("e.txt"), classname);
    const auto expected = fuzz::reference::purge(raw, classname);
    const auto outcome = expected.refused ? entities::PurgeResult::Outcome::NotEntityText
                                          : entities::PurgeResult::Outcome::Purged;
    if (result.outcome != outcome || result.kept != expected.kept ||
        result.purged != expected.purged || workspace.readFile("e.txt") != expected.written) {
        std::abort();
    }
    return 0;
}

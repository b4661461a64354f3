// The census against its plain reference on any text, read from memory.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "entities/census.h"
#include "fuzz/reference_entities.h"

// Runs both censuses over the same bytes, an empty input included, and aborts on a difference,
// which libFuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    fileio::MemorySource source(raw);
    entities::PlainClassnameRows rows;
    rows.ResetContent();
    const auto result = entities::CensusEntityText(source, rows);
    const auto expected = fuzz::reference::census(raw);
    const auto got = rows.rows();
    if (!result.opened || result.openingLines != expected.openingLines ||
        got.size() != expected.rows.size()) {
        std::abort();
    }
    // The equal sizes checked above keep expected.rows[i] in range. Rows are matched by position,
    // so a different order fails too, and counts are compared as decimal text.
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i].classname != expected.rows[i].first ||
            got[i].count != std::to_string(expected.rows[i].second)) {
            std::abort();
        }
    }
    return 0;
}

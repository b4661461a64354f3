// The validator against its plain reference on any text, read from memory.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "entities/verify_entity_file.h"
#include "fuzz/reference_entities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    fileio::MemorySource source(raw);
    const auto result = entities::VerifyEntityText(source);
    const auto expected = fuzz::reference::verify(raw);
    // The failing line and its message are compared too, so both sides must stop at the same line
    // for the same reason. For the text "{\n}\n" the reference gives one entity, two lines and no
    // error.
    if (!result.opened || result.entityCount != expected.entities ||
        result.lineCount != expected.lines || result.hasError != expected.hasError ||
        result.errorLine != expected.line || result.errorMessage != expected.message) {
        std::abort();
    }
    return 0;
}

// The rebuild over any map bytes and entity bytes. When it finishes, the new map must hold every
// other lump of the original unchanged at its moved offset and the new entity text in the entity
// lump; when it refuses, nothing may be written. A map cut short is always refused.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bsp/bsp_layout.h"
#include "bsp/bsp_variants.h"
#include "bsp/rebuild.h"
#include "fuzz/fuzz_workspace.h"

namespace {

vantor::bsp::BspLump entryOf(const std::string& bytes, std::int32_t index) {
    const auto at = static_cast<std::size_t>(8 + 8 * index);
    if (bytes.size() < at + 8) {
        return {};
    }
    return vantor::bsp::lumpFromBytes(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor;
    if (size < 3) {
        return 0;
    }
    // The first byte picks the variant, the next two split the rest into map and entity bytes.
    static const std::int32_t kVariants[][2] = {{0, 0}, {17, 0}, {33, 29}, {3, 1}, {20, 14}};
    const auto& variant = kVariants[data[0] % 5];
    const std::size_t split = std::min<std::size_t>(size - 3, (data[1] << 8) | data[2]);
    const std::string map(reinterpret_cast<const char*>(data + 3), split);
    const std::string text(reinterpret_cast<const char*>(data + 3 + split), size - 3 - split);

    const auto& workspace = fuzz::FuzzWorkspace::instance();
    workspace.clear();
    workspace.writeFile("map.bsp", map);
    workspace.writeFile("e.txt", text);
    StatusLog status;
    const auto outcome =
        bsp::RebuildBspWithEntities({workspace.file("e.txt"), workspace.file("map.bsp"),
                                     workspace.file("new.bsp"), variant[0], variant[1]},
                                    status);
    check(workspace.readFile("map.bsp") == map);
    bool cut = static_cast<std::int64_t>(map.size()) < 8 + 8 * std::int64_t{variant[0]};
    for (std::int32_t i = 0; !cut && i < variant[0]; ++i) {
        const auto lump = entryOf(map, i);
        cut = lump.length > 0 && lump.offset >= 0 &&
              std::int64_t{lump.offset} + lump.length > static_cast<std::int64_t>(map.size());
    }
    // Another fault of the directory may be the one named first.
    check(!cut || (!outcome.finished && outcome.failure));
    if (!outcome.finished) {
        check(workspace.readFile("new.bsp").empty());
        return 0;
    }
    const std::string made = workspace.readFile("new.bsp");
    const std::int32_t n = variant[0];
    const std::int32_t e = variant[1];
    check(made.compare(0, 8, map, 0, 8) == 0);
    std::int64_t shift = 0;
    if (n > 0) {
        const auto oldEntity = entryOf(map, e);
        const auto newEntity = entryOf(made, e);
        check(newEntity.offset == oldEntity.offset);
        shift = ((std::int64_t{newEntity.length} + 3) / 4 * 4) -
                ((std::int64_t{oldEntity.length} + 3) / 4 * 4);
        // The new lump is the text up to its first zero byte, CR LF as LF, ending in one LF.
        const std::string lump = made.substr(static_cast<std::size_t>(newEntity.offset),
                                             static_cast<std::size_t>(newEntity.length));
        check(lump.size() >= 2 && lump[lump.size() - 1] == '\0' && lump[lump.size() - 2] == '\n');
    }
    for (std::int32_t i = 0; i < n; ++i) {
        if (i == e) {
            continue;
        }
        const auto before = entryOf(map, i);
        const auto after = entryOf(made, i);
        check(after.length == before.length);
        check(after.offset == before.offset + (i > e ? shift : 0));
        if (before.length > 0) {
            check(made.compare(static_cast<std::size_t>(after.offset),
                               static_cast<std::size_t>(after.length), map,
                               static_cast<std::size_t>(before.offset),
                               static_cast<std::size_t>(before.length)) == 0);
        }
    }
    return 0;
}

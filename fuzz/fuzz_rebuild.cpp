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

using vantor::bsp::BspLayout;

vantor::bsp::BspLump entryOf(const BspLayout& layout, const std::string& bytes,
                             std::int32_t index) {
    const auto at = static_cast<std::size_t>(layout.headerSize + 8 * index);
    if (bytes.size() < at + 8) {
        return {};
    }
    return layout.entryFromBytes(reinterpret_cast<const unsigned char*>(bytes.data() + at));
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
    // The first byte picks the layout, the next two split the rest into map and entity bytes.
    using vantor::bsp::EntryOrder;
    using vantor::bsp::LumpPlacement;
    constexpr auto Length = EntryOrder::LengthFirst;
    constexpr auto Offset = EntryOrder::OffsetFirst;
    constexpr auto Packed = LumpPlacement::DirectoryOrder;
    constexpr auto Stored = LumpPlacement::AsStored;
    static const BspLayout kLayouts[] = {
        {"none", 8, Length, 0, 0, Packed},  {"17", 8, Length, 17, 0, Packed},
        {"33", 8, Length, 33, 29, Packed},  {"3", 8, Length, 3, 1, Packed},
        {"20", 8, Length, 20, 14, Packed},  {"IBSP", 8, Offset, 17, 0, Stored},
        {"small", 8, Offset, 3, 1, Stored}, {"checked", 12, Offset, 4, 2, Stored},
    };
    const BspLayout& layout = kLayouts[data[0] % 8];
    const std::size_t split = std::min<std::size_t>(size - 3, (data[1] << 8) | data[2]);
    const std::string map(reinterpret_cast<const char*>(data + 3), split);
    const std::string text(reinterpret_cast<const char*>(data + 3 + split), size - 3 - split);

    const auto& workspace = fuzz::FuzzWorkspace::instance();
    workspace.clear();
    workspace.writeFile("map.bsp", map);
    workspace.writeFile("e.txt", text);
    StatusLog status;
    const auto outcome = bsp::RebuildBspWithEntities(
        {workspace.file("e.txt"), workspace.file("map.bsp"), workspace.file("new.bsp"), layout},
        status);
    check(workspace.readFile("map.bsp") == map);
    const std::int32_t n = layout.numLumps;
    const std::int32_t e = layout.entityLumpIndex;
    const bool stored = layout.placement == Stored;
    bool cut = static_cast<std::int64_t>(map.size()) < layout.directoryEnd();
    for (std::int32_t i = 0; !cut && i < n; ++i) {
        const auto lump = entryOf(layout, map, i);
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
    const auto headerSize = static_cast<std::size_t>(layout.headerSize);
    check(made.compare(0, headerSize, map, 0, headerSize) == 0);
    std::int64_t shift = 0;
    const auto oldEntity = entryOf(layout, map, e);
    if (n > 0) {
        const auto newEntity = entryOf(layout, made, e);
        check(newEntity.offset == oldEntity.offset);
        // As stored, everything but the entity lump is carried over, so the size tells the shift.
        shift = stored
                    ? static_cast<std::int64_t>(made.size()) - static_cast<std::int64_t>(map.size())
                    : ((std::int64_t{newEntity.length} + 3) / 4 * 4) -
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
        const auto before = entryOf(layout, map, i);
        const auto after = entryOf(layout, made, i);
        const bool moves = stored ? before.offset > oldEntity.offset : i > e;
        check(after.length == before.length);
        check(after.offset == before.offset + (moves ? shift : 0));
        if (before.length > 0) {
            check(made.compare(static_cast<std::size_t>(after.offset),
                               static_cast<std::size_t>(after.length), map,
                               static_cast<std::size_t>(before.offset),
                               static_cast<std::size_t>(before.length)) == 0);
        }
    }
    return 0;
}

/*
 * Builds the sample map and navigation data that the application tests work on. The entity text
 * goes into a map among filler lumps, a navigation head is made from the bytes of such a map, and
 * the last function checks a written navigation file against a map. Making and checking both rely
 * on the program's own bsp code.
 */
#include "tests/app/sample_map.h"

#include <variant>

#include "bsp/map_checksum.h"
#include "bsp/navigation_file.h"
#include "fileio/binary_file.h"
#include "tests/support/bsp_writer.h"

namespace vantor::test {

std::string sampleEntityLump() {
    // The zero byte is added separately, because a std::string made from a literal ends before it.
    return std::string(
               "{\n\"classname\" \"worldspawn\"\n\"message\" \"Foundry Halls\"\n\"skyname\" "
               "\"sky_dusk\"\n}\n"
               "{\n\"origin\" \"64 128 0\"\n\"classname\" \"light\"\n\"light\" \"300\"\n}\n"
               "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 24\"\n\"angle\" "
               "\"90\"\n}\n"
               "{\n\"classname\" \"light\"\n\"origin\" \"-32 256 96\"\n\"_color\" \"1 0.8 "
               "0.6\"\n}\n"
               "{\n\"model\" \"*1\"\n\"classname\" \"func_door\"\n\"targetname\" "
               "\"gate\"\n\"speed\" \"120\"\n}\n") +
           '\0';
}

void writeSampleMap(const std::string& path, int version, const std::string& entityLump) {
    TestBspWriter map(version, 33);
    for (int i = 0; i < 33; ++i) {
        // The lengths run 0, 4, 8, 12, 16 and start over, so some lumps are empty; lump 7 holds
        // eight times 'h'.
        map.lump(i, std::string(static_cast<std::size_t>(4 * (i % 5)), static_cast<char>('a' + i)));
    }
    // Has to follow the loop, which gave lump 29 filler as well.
    map.lump(29, entityLump);
    map.writeTo(path);
}

std::string sampleNavigationFor(const std::string& mapBytes) {
    bsp::MapChecksum checksum;
    checksum.update(mapBytes.data(), mapBytes.size());
    // The head is 12 bytes with the checksum still blank; withMapChecksum fills it in. With the
    // filler the file has 312 bytes.
    const bsp::NavigationHead head = bsp::withMapChecksum(
        bsp::NavigationHead{'E', 'A', 'A', 'S', 5, 0, 0, 0, 0, 0, 0, 0}, checksum.value());
    return std::string(head.begin(), head.end()) + std::string(300, '\x17');
}

bool navigationMadeFor(const std::string& path, const std::string& mapPath) {
    const auto navigation = fileio::InputFile::open(path);
    const auto map = fileio::InputFile::open(mapPath);
    // A file that cannot be opened counts as no match, not as an error of its own.
    if (!navigation || !map) {
        return false;
    }
    const auto match = bsp::matchNavigation(*map, *navigation);
    return std::holds_alternative<bsp::NavigationMatch>(match) &&
           std::get<bsp::NavigationMatch>(match).matches();
}

}  // namespace vantor::test

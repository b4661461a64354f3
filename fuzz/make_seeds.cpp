// Writes the small seed corpus of every fuzz target into the folder given on the command line.
#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The four bytes of value, lowest first, whatever the byte order of the machine: 46 gives 2E 00 00
// 00. The cast to unsigned comes before the shift so that a negative value keeps its bit pattern,
// and -1 gives four FF bytes.
std::string int32(std::int32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] =
            static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// A map whose lumps lie in order after the directory, each padded to 4 bytes.
std::string map(std::int32_t version, int numLumps, int entityIndex, const std::string& entities) {
    std::vector<std::string> lumps(static_cast<std::size_t>(numLumps));
    for (int i = 0; i < numLumps; ++i) {
        // The other lumps cycle through sizes 0, 5 and 10, each filled with one byte of its own:
        // lump 0 is empty, lump 1 is five b's, lump 2 ten c's, lump 3 empty again. This puts both
        // empty lumps and lumps that need padding into the map.
        lumps[static_cast<std::size_t>(i)] =
            i == entityIndex ? entities : std::string(i % 3 * 5, char('a' + i));
    }
    std::string directory;
    std::string data;
    // The first lump starts after 4 bytes of ident, 4 of version and 8 per directory entry: with
    // 17 lumps at 8 + 136 = 144.
    std::int64_t pos = 8 + 8 * numLumps;
    for (const auto& lump : lumps) {
        // The entry holds the length first, then the offset, and is made before the padding, so
        // the length counts the lump's own bytes alone. With 20 lumps, lump 1 lies at 168 with
        // length 5, and lump 2 starts at 176, not 173.
        directory +=
            int32(static_cast<std::int32_t>(lump.size())) + int32(static_cast<std::int32_t>(pos));
        data += lump;
        pos += static_cast<std::int64_t>(lump.size());
        while (pos % 4 != 0) {
            data += '\0';
            ++pos;
        }
    }
    return "VBSP" + int32(version) + directory + data;
}

// A map as the id-lineage compilers lay one out: entries of offset then length, a signature after
// the directory, the entity lump (entry 0) near the end with two small lumps after it.
std::string lineageMap(const std::string& ident, std::int32_t version, int numLumps,
                       const std::string& entities) {
    // Each pair is a directory index and its bytes, listed by place in the file, so the order of
    // the directory and that of the data differ.
    std::vector<std::pair<int, std::string>> inFileOrder = {{1, "textures/base/floor"},
                                                            {2, std::string(40, 'p')},
                                                            {0, entities},
                                                            {3, "fog"},
                                                            {4, "ix"}};
    std::vector<std::pair<std::int32_t, std::int32_t>> entries(static_cast<std::size_t>(numLumps));
    // 22 characters and 10 zero bytes make 32, so the first lump still starts on a multiple of 4.
    std::string data = "A COMPILER on a Monday" + std::string(10, '\0');
    const std::int64_t start = 8 + 8 * numLumps;
    for (const auto& [index, bytes] : inFileOrder) {
        // The offset is taken before the bytes are appended, while data.size() is still the start
        // of this lump.
        entries[static_cast<std::size_t>(index)] = {static_cast<std::int32_t>(start + data.size()),
                                                    static_cast<std::int32_t>(bytes.size())};
        data += bytes;
        // Rounds up to a multiple of 4, so 19 bytes become 20. Rounding data alone is enough to
        // align the file offsets, because start is a multiple of 8.
        data.resize((data.size() + 3) / 4 * 4, '\0');
    }
    std::string directory;
    for (auto& [offset, length] : entries) {
        // Entries with no lump were left at zero by the vector; they get the offset of the end of
        // the file, which is known only now that all data is laid out.
        if (length == 0) {
            offset = static_cast<std::int32_t>(start + data.size());
        }
        // Offset before length, the reverse of what map() writes.
        directory += int32(offset) + int32(length);
    }
    return ident + int32(version) + directory + data;
}

// Writes one seed, replacing a file of that name. mkdir makes only the last folder of the path, so
// the parent must exist already; a folder that is there from an earlier call is no obstacle.
void write(const std::string& folder, const std::string& name, const std::string& bytes) {
    ::mkdir(folder.c_str(), 0755);
    // Binary mode keeps the CR, LF and zero bytes of a seed as they are on every platform.
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An archive of the members given (a name ending in "/" is a folder), deflated where asked.
void writeArchive(const std::string& folder, const std::string& name,
                  const std::vector<std::tuple<std::string, std::string, bool>>& members) {
    ::mkdir(folder.c_str(), 0755);
    int error = 0;
    zip_t* zip = zip_open((folder + "/" + name).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        return;
    }
    for (const auto& [member, bytes, deflated] : members) {
        if (!member.empty() && member.back() == '/') {
            // The slash only marks a folder in the member list; it is taken off here and libzip
            // puts its own back.
            zip_dir_add(zip, member.substr(0, member.size() - 1).c_str(), 0);
            continue;
        }
        // The last argument 0 leaves the buffer with the caller: libzip neither copies nor frees
        // it and reads it in zip_close, so the members must live until then.
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = zip_file_add(zip, member.c_str(), source, 0);
        // A negative index means that the member was not added, so there is nothing to set a
        // compression for.
        if (index >= 0) {
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                     deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        }
    }
    zip_set_archive_comment(zip, "seed", 4);
    // The archive is written to disk here; the calls before it only queue the changes.
    zip_close(zip);
}

// Four entities: a worldspawn, a plain light, a light whose key and value differ in case, and one
// with no classname.
const std::string kEntities =
    "{\n\"classname\" \"worldspawn\"\n\"message\" \"a map\"\n}\n"
    "{\n\"classname\" \"light\"\n\"origin\" \"64 128 0\"\n}\n"
    "{\n\"Classname\" \"Light\"\n\"_light\" \"255 255 255 200\"\n}\n"
    "{\n\"origin\" \"0 0 0\"\n}\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    const std::string root = argv[1];
    ::mkdir(root.c_str(), 0755);

    // The entity lump ends in one zero byte after the text.
    const std::string lump = kEntities + std::string(1, '\0');
    // Whole maps come first, then damaged ones. The last two stop after a single directory entry,
    // 16 bytes in all, whose length is the largest 32-bit value or -1; their offset 144 is where a
    // directory of 17 entries would end.
    const std::vector<std::pair<std::string, std::string>> maps = {
        {"vantor59", map(59, 33, 29, lump)},
        {"vantor58", map(58, 33, 29, "{\n}\n")},
        {"moraine46", map(46, 17, 0, lump)},
        {"pellion12", map(12, 20, 14, lump)},
        {"ibsp46", lineageMap("IBSP", 46, 17, lump)},
        {"rbsp1", lineageMap("RBSP", 1, 18, lump)},
        {"ibsp47_18", lineageMap("IBSP", 47, 18, lump)},
        {"empty", ""},
        {"five_bytes", std::string("ABCD\x01", 5)},
        {"unknown38", "ABCD" + int32(38)},
        {"huge_length", "VBSP" + int32(46) + int32(0x7fffffff) + int32(144)},
        {"negative_length", "VBSP" + int32(46) + int32(-1) + int32(144)},
    };
    const std::string archives = root + "/archive";
    writeArchive(archives, "maps",
                 {{"maps/", "", false},
                  {"maps/dm.bsp", map(46, 17, 0, lump), true},
                  {"maps/dm.aas", "EAAS" + int32(5) + std::string(20, 'n'), false}});
    writeArchive(archives, "one_stored", {{"a.txt", "stored text", false}});
    const std::string probe = root + "/probe_export";
    for (const auto& [name, bytes] : maps) {
        write(probe, name, bytes);
    }

    // Texts with a zero byte inside give their length, since a bare literal would end at the first
    // zero. In nul_inside_last_line, 29 takes in the x that follows it.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"valid", kEntities},
        {"crlf", "{\r\n\"classname\" \"light\"\r\n}\r\n"},
        {"no_final_lf", "{\n}"},
        {"nul_at_end", std::string("{\n}\n\0", 5)},
        {"nul_line_then_more", std::string("{\n}\n\0\n{\n}\n", 9)},
        {"nul_inside_last_line", std::string("{\n\"classname\" \"light\"\n}\n{\n}\0x", 29)},
        {"empty_line", "{\n}\n\n{\n}\n"},
        {"four_quotes", "{\n\"a\" \"b\"c\"\n}\n"},
        {"long_line", "{\n\"k\" \"" + std::string(3000, 'v') + "\"\n}\n"},
        {"high_bytes", "{\n\"classname\" \"\xe9t\xe9\"\n}\n"},
        {"unclosed", "{\n\"classname\" \"light\"\n"},
        {"brace_inside", "{\n{\n}\n"},
    };
    for (const char* target : {"verify", "census", "tree"}) {
        for (const auto& [name, bytes] : texts) {
            write(root + "/" + target, name, bytes);
        }
    }
    // The definitions' first byte picks the reader: even for .def, odd for FGD.
    const std::vector<std::pair<std::string, std::string>> definitions = {
        {"def", std::string(1, '\0') +
                    "/*QUAKED light (0 1 0) (-8 -8 -8) (8 8 8) START_OFF - QUIET\n"
                    "-------- KEYS --------\nstyle : flicker\n\"light\" \"300\"\n*/\n"
                    "/*QUAKED func_door (0 .5 .8) ?\n*/\n/*QUAKED open"},
        {"fgd", std::string(1, '\1') +
                    "@mapsize(-4096, 4096)\n@include \"base.fgd\"\n"
                    "@BaseClass = Named [ targetname(target_source) unique : \"Name\" : : \"x\" ]\n"
                    "@PointClass base(Named) size(-8 -8 -8, 8 8 8) = light : \"A \" + \"light\" [\n"
                    "  style(choices) : \"Style\" : 0 = [ 0 : \"Normal\" 1 : \"Flicker\" ]\n"
                    "  spawnflags(flags) = [ 1 : \"Off\" : 0 2 : \"Quiet\" : 1 ]\n"
                    "  input Toggle(void) : \"Toggles\"\n]\n"
                    "@SolidClass base(Named, Missing) = func_door [ speed(float) ]\n@junk ["},
    };
    for (const auto& [name, bytes] : definitions) {
        write(root + "/definitions", name, bytes);
    }
    // The XML .ent reader: lists, both kinds of class, keys, flags and some faults.
    write(root + "/ent_definitions", "ent",
          "<?xml version=\"1.0\"?>\n<classes>\n<list name=\"style\"><item name=\"Normal\" "
          "value=\"0\"/><item value=\"1\"/></list>\n<group name=\"worldspawn\">World</group>\n"
          "<point name=\"light\" box=\"-8 -8 -8 8 8 8\">A light\n<integer key=\"light\" "
          "value=\"300\"/>\n<style key=\"style\"/><targetname key=\"targetname\"/>"
          "<target key=\"target\"/>\n<flag key=\"OFF\" bit=\"0\"/><flag key=\"X\" bit=\"40\"/>"
          "\n</point>\n<odd/>\n</classes>\n");
    // Here point closes while real is still open, classes is never closed, and the entity e refers
    // to itself.
    write(root + "/ent_definitions", "broken",
          "<classes><point name=\"a\"><real key=\"k\"></point><!DOCTYPE x [<!ENTITY e \"&e;\">]>");
    // The purge's first byte picks the classname.
    for (const auto& [name, bytes] : texts) {
        // The purge target takes this byte modulo 5 as an index into its names: 0 purges "light"
        // and 1 "worldspawn".
        write(root + "/purge", name + "_0", std::string(1, '\0') + bytes);
        write(root + "/purge", name + "_1", std::string(1, '\1') + bytes);
    }
    // The rule files' reader: every section and form of pattern, and some faults.
    const std::vector<std::pair<std::string, std::string>> rules = {
        {"filter", "filter:\n{ \"classname\" \"light\" }\n"},
        {"modify",
         "modify:\n{\n  match: { \"classname\" \"func_door\" }\n  replace: { \"speed\" \"200\" }\n"
         "  delete: { \"wait\" \"/./\" }\n  insert: { \"spawnflags\" \"1\" }\n}\n"},
        {"add", "add:\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 64\"\n}\n"},
        {"regex", "; comment\nfilter:\n{ \"classname\" \"/^weapon_(sniper|rocket)$/\" }\n"},
        {"server_file",
         "\xEF\xBB\xBF// servers' own\r\nFilter:\r\n{\r\n\"OnTrigger\" \"/door/\"\r\n"
         "\"OnTrigger\" \"/lamp/\"\r\n}\r\nadd:\r\n{\r\n\"k\"\"v\"\r\n}\r\n"},
        {"unclosed", "filter:\n{ \"classname\" \"light\"\n"},
        {"no_section", "{ \"classname\" \"light\" }\n"},
        {"bad_regex", "filter:\n{ \"classname\" \"/(/\" }\n"},
    };
    for (const auto& [name, bytes] : rules) {
        // The rule reader's target takes the whole input as text, so no leading byte is added.
        write(root + "/rules", name, bytes);
    }
    // apply's first byte picks the rule file.
    for (const auto& [name, bytes] : texts) {
        for (const char pick : {'\0', '\1', '\2', '\3'}) {
            // The cast to int puts the digit into the file name, as in valid_2, while the raw byte
            // itself goes in front of the text.
            write(root + "/apply", name + "_" + std::to_string(int{pick}), pick + bytes);
        }
    }
    // diff's two texts are split at the first 0xFF byte.
    for (const auto& [name, bytes] : texts) {
        // None of the texts holds an 0xFF byte of its own, so the split falls exactly at the one
        // put between them.
        write(root + "/diff", name + "_self", bytes + '\xFF' + bytes);
        write(root + "/diff", name + "_valid", bytes + '\xFF' + kEntities);
    }
    // Against the four entities of the first text, the second has three: the worldspawn has
    // another message, the entity without a classname now stands before the light, and the light
    // has lost its origin.
    const std::string changed = kEntities + '\xFF' +
                                "{\n\"classname\" \"worldspawn\"\n\"message\" \"b map\"\n}\n"
                                "{\n\"origin\" \"0 0 0\"\n}\n{\n\"classname\" \"light\"\n}\n";
    write(root + "/diff", "changed", changed);
    // diff --rules takes the same two texts.
    for (const auto& [name, bytes] : texts) {
        // Both directions are written, so each text serves once as the one the rules start from
        // and once as the one they must produce.
        write(root + "/diff_rules", name + "_valid", bytes + '\xFF' + kEntities);
        write(root + "/diff_rules", name + "_reversed", kEntities + '\xFF' + bytes);
    }
    write(root + "/diff_rules", "changed", changed);

    // The rebuild's first byte picks the variant, the next two give the map's size.
    for (const auto& [mapName, mapBytes] : maps) {
        // The number is an index into the layout table of the rebuild target: 2 has 33 lumps with
        // entities in 29, 1 has 17 with entities in 0, and 5 has 17 with the offset first in each
        // entry. Every other map gets 0, the layout with no lumps.
        const std::uint8_t variant = mapName.rfind("vantor", 0) == 0 ? 2
                                     : mapName == "moraine46"        ? 1
                                     : mapName == "ibsp46"           ? 5
                                                                     : 0;
        // Two bytes hold the size, high byte first, as the target puts them together: 300 is
        // written as 1 and 44. It marks where the map ends and the entity text after it begins.
        const std::size_t size = mapBytes.size() & 0xFFFF;
        std::string header;
        header += static_cast<char>(variant);
        header += static_cast<char>(size >> 8);
        header += static_cast<char>(size & 0xFF);
        write(root + "/rebuild", mapName,
              header + mapBytes + "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n");
    }
    return 0;
}

#include "bsp/bsp_directory.h"
#include "bsp/bsp_variants.h"
#include "bsp/probe.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "fileio/binary_file.h"

namespace vantor::cli {

namespace {

Json infoJson(const std::string& path, const bsp::ProbeOutcome& outcome,
              const std::optional<fileio::InputFile>& map) {
    Json document;
    document["file"] = jsonText(path);
    document["message"] = jsonText(outcome.message);
    document["recognised"] = outcome.recognised;
    document["editable"] = outcome.editable;
    document["ident"] = jsonText(bsp::identText(outcome.header));
    document["version"] = outcome.header.version;
    if (!outcome.recognised || !map) {
        return document;
    }
    const bsp::BspDirectory directory = bsp::readDirectory(*map, g_numLumps);
    document["size"] = map->size();
    document["lump_count"] = g_numLumps;
    document["entity_lump"] = g_entityLumpIndex;
    Json lumps = Json::array();
    for (std::int32_t i = 0; i < g_numLumps; ++i) {
        const bsp::BspLump& lump = directory[static_cast<std::size_t>(i)];
        lumps.push_back({{"index", i},
                         {"offset", lump.offset},
                         {"length", lump.length},
                         {"end", std::int64_t{lump.offset} + lump.length},
                         {"entities", i == g_entityLumpIndex}});
    }
    document["lumps"] = std::move(lumps);
    return document;
}

}  // namespace

int runInfo(const CommandLine& line, CliOutput io) {
    const std::vector<std::string>& args = line.operands;
    if (args.size() != 1) {
        return usageError(io, "info takes one map file: vantor-bsp info MAP");
    }
    const bsp::ProbeOutcome outcome = bsp::ProbeBspFile(args[0]);
    if (line.has("--json")) {
        const auto map = outcome.recognised ? fileio::InputFile::open(args[0])
                                            : std::optional<fileio::InputFile>();
        printJson(io.out, infoJson(args[0], outcome, map));
        return outcome.recognised && map ? 0 : 1;
    }
    printLine(io.out, outcome.message);
    if (!outcome.recognised) {
        return 1;
    }
    const auto map = fileio::InputFile::open(args[0]);
    if (!map) {
        return 1;
    }
    const bsp::BspDirectory directory = bsp::readDirectory(*map, g_numLumps);
    io.out << "File size " << map->size() << ", " << g_numLumps << " lumps, entity lump "
           << g_entityLumpIndex << ":\n";
    for (std::int32_t i = 0; i < g_numLumps; ++i) {
        const bsp::BspLump& lump = directory[static_cast<std::size_t>(i)];
        io.out << "lump " << i << "\toffset " << lump.offset << "\tlength " << lump.length
               << "\tend " << (std::int64_t{lump.offset} + lump.length)
               << (i == g_entityLumpIndex ? "\tentities" : "") << "\n";
    }
    return 0;
}

}  // namespace vantor::cli

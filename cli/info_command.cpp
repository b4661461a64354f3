#include "bsp/bsp_directory.h"
#include "bsp/bsp_variants.h"
#include "bsp/probe.h"
#include "cli/commands.h"
#include "fileio/binary_file.h"

namespace vantor::cli {

int runInfo(const CommandLine& line, CliOutput io) {
    const std::vector<std::string>& args = line.operands;
    if (args.size() != 1) {
        return usageError(io, "info takes one map file: vantor-bsp info MAP");
    }
    const bsp::ProbeOutcome outcome = bsp::ProbeBspFile(args[0]);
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

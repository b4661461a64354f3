/*
 * Shows what a map's header and lump directory say, and whether the bots' navigation file beside
 * it belongs to it. runInfo passes a bare archive on to runList; otherwise it opens the input,
 * probes it and, if it is readable, gathers a MapInfo and an optional NavigationInfo. Read errors
 * end the command before any result is printed. The JSON and text forms are then made from the
 * same gathered values and share one exit status.
 */
#include <algorithm>
#include <optional>
#include <variant>

#include "archive/archive_path.h"
#include "archive/input_file.h"
#include "bsp/bsp_directory.h"
#include "bsp/bsp_variants.h"
#include "bsp/cut_short.h"
#include "bsp/navigation_file.h"
#include "bsp/probe.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "fileio/binary_file.h"

namespace vantor::cli {

namespace {

// A map cut short: its directory or one of its lumps ends past the end of the file.
constexpr int kCutShort = 2;

// What info shows of one map, read through one descriptor.
struct MapInfo {
    // Set by reading the directory. runInfo tests it before it shows anything, as the other fields
    // mean little after a failed read.
    fileio::IoError readError;
    bsp::BspDirectory directory{};
    std::int64_t size = 0;
    std::int32_t shownLumps = 0;  // the entries the file holds whole
    std::optional<bsp::CutShort> cutShort;
};

MapInfo readInfo(const fileio::InputFile& map, const bsp::BspLayout& layout) {
    MapInfo info;
    info.size = map.size();
    info.directory = bsp::readDirectory(map, layout, &info.readError);
    info.cutShort = bsp::mapCutShort(info.size, info.directory, layout);
    // Integer division drops an entry that is cut in the middle: room for three and a half entries
    // counts as 3. The clamp gives 0 for a file that ends within the header, and the layout's
    // entry count for a file with plenty of data after its directory. The loops that print lumps
    // index the directory with this count, so it must stay within that range.
    const std::int64_t held = (info.size - layout.headerSize) / bsp::kLumpEntrySize;
    info.shownLumps = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(held, 0, static_cast<std::int64_t>(layout.entryCount())));
    return info;
}

Json cutShortJson(const bsp::CutShort& cut) {
    Json piece;
    piece["piece"] = cut.piece == bsp::CutShort::Piece::Directory ? "directory" : "lump";
    // The lump number has a meaning just for a cut lump; a cut directory leaves the member out.
    if (cut.piece == bsp::CutShort::Piece::Lump) {
        piece["lump"] = cut.lump;
    }
    piece["held"] = cut.held;
    piece["length"] = cut.length;
    return piece;
}

// Whether the bots' navigation file beside the map was made for it.
struct NavigationInfo {
    std::string file;
    // Holds either the result of the comparison or a failure. With a failure, failureText has the
    // sentence to show.
    std::variant<bsp::NavigationMatch, bsp::NavigationFailure> match;
    std::string failureText;
};

// Returns nothing when no navigation path goes with the input. A path whose file cannot be opened
// still gives a result, with the reason in failureText, so the user sees which file was tried.
std::optional<NavigationInfo> readNavigation(const std::string& mapInput,
                                             const fileio::InputFile& map) {
    const auto beside = archive::navigationBeside(mapInput);
    if (!beside) {
        return std::nullopt;
    }
    // Starts out as a failure, so the branch where the file cannot be opened has to fill in the
    // text alone.
    NavigationInfo info{*beside, bsp::NavigationFailure{}, {}};
    archive::OpenedInput navigation = archive::openInput(*beside);
    if (const auto* file = std::get_if<fileio::InputFile>(&navigation)) {
        info.match = bsp::matchNavigation(map, *file);
        if (const auto* failure = std::get_if<bsp::NavigationFailure>(&info.match)) {
            info.failureText = bsp::navigationFailureText(*failure, *beside);
        }
    } else {
        info.failureText = archive::openFailureText(navigation);
    }
    return info;
}

std::string navigationText(const NavigationInfo& info) {
    const std::string file = "Bots' navigation file [" + info.file + "]: ";
    const auto* match = std::get_if<bsp::NavigationMatch>(&info.match);
    // The failure text is returned without the file prefix, as a sentence of its own.
    if (!match) {
        return info.failureText;
    }
    if (match->matches()) {
        return file + "made for this map (checksum " + std::to_string(match->mapChecksum) + ").";
    }
    return file + "made for another map (checksum " + std::to_string(match->navigationChecksum) +
           ", this map's is " + std::to_string(match->mapChecksum) +
           "); the engine calls it out of date and the bots do not move.";
}

Json navigationJson(const NavigationInfo& info) {
    Json document;
    document["file"] = jsonText(info.file);
    // "error" takes the place of "matches" and the checksums, so a reader should test which of
    // them is there before using it.
    if (const auto* match = std::get_if<bsp::NavigationMatch>(&info.match)) {
        document["matches"] = match->matches();
        document["map_checksum"] = match->mapChecksum;
        document["navigation_checksum"] = match->navigationChecksum;
    } else {
        document["error"] = jsonText(info.failureText);
    }
    return document;
}

// Members are added as far as the map could be understood: "layout" needs a recognised map, and
// everything from "size" on needs info. A reader must expect them to be absent.
Json infoJson(const std::string& path, const bsp::ProbeOutcome& outcome,
              const std::optional<MapInfo>& info) {
    Json document;
    document["file"] = jsonText(path);
    document["message"] = jsonText(outcome.message);
    document["recognised"] = outcome.recognised;
    document["editable"] = outcome.editable;
    document["ident"] = jsonText(bsp::identText(outcome.header));
    document["version"] = outcome.header.version;
    if (outcome.recognised) {
        document["layout"] = bsp::layoutText(outcome.layout);
    }
    if (!info) {
        return document;
    }
    document["size"] = info->size;
    document["lump_count"] = g_numLumps;
    document["entity_lump"] = g_entityLumpIndex;
    Json lumps = Json::array();
    // Goes up to shownLumps, not g_numLumps, so entries past the end of the file are not shown and
    // "lumps" may be shorter than "lump_count".
    for (std::int32_t i = 0; i < info->shownLumps; ++i) {
        const bsp::BspLump& lump = info->directory[static_cast<std::size_t>(i)];
        // "end" is added in 64 bits, because offset and length can together exceed a 32-bit
        // integer: 2147483000 + 1000 is 2147484000, above the limit of 2147483647.
        lumps.push_back({{"index", i},
                         {"offset", lump.offset},
                         {"length", lump.length},
                         {"end", std::int64_t{lump.offset} + lump.length},
                         {"entities", i == g_entityLumpIndex}});
    }
    document["lumps"] = std::move(lumps);
    if (info->cutShort) {
        document["cut_short"] = cutShortJson(*info->cutShort);
    }
    return document;
}

}  // namespace

int runInfo(const CommandLine& line, CliOutput io) {
    const std::vector<std::string>& args = line.operands;
    if (args.size() != 1) {
        return usageError(io, "info takes one map file: vantor-bsp info MAP");
    }
    // A bare archive is shown as list shows it: its maps.
    if (archive::isArchivePath(args[0]) && !archive::splitMemberPath(args[0])) {
        return runList(line, io);
    }
    archive::OpenedInput opened = archive::openInput(args[0]);
    if (std::holds_alternative<archive::ArchiveFailure>(opened)) {
        io.err << "vantor-bsp: " << archive::openFailureText(opened) << "\n";
        return 1;
    }
    const auto* map = std::get_if<fileio::InputFile>(&opened);
    const bsp::ProbeOutcome outcome = map ? bsp::ProbeBspFile(*map) : bsp::ProbeBspFile(args[0]);
    std::optional<MapInfo> info;
    std::optional<NavigationInfo> navigation;
    // info stays empty if the map is not readable or was not opened as an InputFile. The code
    // below takes that as the sign to stop after the probe's message and return 1.
    if (outcome.readable() && map) {
        info = readInfo(*map, outcome.layout);
        navigation = readNavigation(args[0], *map);
    }
    // The probe's error comes first. If it is not set, the condition can hold only through info,
    // so reading info->readError in the other arm is valid.
    if (outcome.readError.isSet() || (info && info->readError.isSet())) {
        const fileio::IoError& error =
            outcome.readError.isSet() ? outcome.readError : info->readError;
        io.err << "vantor-bsp: Could not read the BSP file [" << args[0]
               << "]: " << fileio::systemMessage(error.code) << ".\n";
        return kReadFailed;
    }
    // No info gives 1, a map cut short gives kCutShort, and a whole map gives 0. The navigation
    // file has no say: a mismatch is reported but leaves the status as it is.
    const auto status = [&] { return !info ? 1 : info->cutShort ? kCutShort : 0; };
    // Repeats the notice on io.err after the results, so that it is still seen when io.out goes to
    // a file or a pipe.
    const auto sayCutShort = [&] {
        if (info && info->cutShort) {
            io.err << "vantor-bsp: " << bsp::cutShortText(args[0], *info->cutShort) << "\n";
            io.err.flush();
        }
    };
    if (line.has("--json")) {
        Json document = infoJson(args[0], outcome, info);
        if (navigation) {
            document["navigation"] = navigationJson(*navigation);
        }
        printJson(io.out, document);
        sayCutShort();
        return status();
    }
    printLine(io.out, outcome.message);
    if (outcome.recognised) {
        printLine(io.out, "Layout " + bsp::layoutText(outcome.layout) + ".");
    }
    if (!info) {
        return status();
    }
    // The lump table is written without printLine, which would flush at each line; the flush
    // further down puts it out before the notice on io.err.
    io.out << "File size " << info->size << ", " << g_numLumps << " lumps, entity lump "
           << g_entityLumpIndex << ":\n";
    for (std::int32_t i = 0; i < info->shownLumps; ++i) {
        const bsp::BspLump& lump = info->directory[static_cast<std::size_t>(i)];
        io.out << "lump " << i << "\toffset " << lump.offset << "\tlength " << lump.length
               << "\tend " << (std::int64_t{lump.offset} + lump.length)
               << (i == g_entityLumpIndex ? "\tentities" : "") << "\n";
    }
    if (info->cutShort) {
        printLine(io.out, bsp::cutShortText(args[0], *info->cutShort));
    }
    if (navigation) {
        printLine(io.out, navigationText(*navigation));
    }
    io.out.flush();
    sayCutShort();
    return status();
}

}  // namespace vantor::cli

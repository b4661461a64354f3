#include <variant>

#include "archive/archive_path.h"
#include "archive/input_file.h"
#include "archive/pk3_archive.h"
#include "bsp/probe.h"
#include "cli/commands.h"

namespace vantor::cli {

namespace {
constexpr int kNotReadable = 2;
}  // namespace

int runList(const CommandLine& line, CliOutput io) {
    if (line.operands.empty()) {
        return usageError(io, "list takes one or more archives: vantor-bsp list ARCHIVE...");
    }
    int status = 0;
    for (const std::string& path : line.operands) {
        auto opened = archive::Pk3Archive::open(path);
        if (const auto* failure = std::get_if<archive::ArchiveFailure>(&opened)) {
            io.err << "vantor-bsp: " << archive::archiveFailureText(*failure) << "\n";
            io.err.flush();
            status = kNotReadable;
            continue;
        }
        const archive::Pk3Archive& pk3 = std::get<archive::Pk3Archive>(opened);
        for (const std::string& map : pk3.mapNames()) {
            auto unpacked = pk3.unpack(map, archive::kMaxMapMemberSize);
            if (const auto* failure = std::get_if<archive::ArchiveFailure>(&unpacked)) {
                io.err << "vantor-bsp: " << archive::archiveFailureText(*failure) << "\n";
                io.err.flush();
                status = kNotReadable;
                continue;
            }
            const bsp::ProbeOutcome probe =
                bsp::ClassifyBspFile(std::get<fileio::InputFile>(unpacked));
            io.out << archive::memberPathText(path, map) << "\t" << probe.message;
            if (const auto navigation = pk3.navigationFor(map)) {
                io.out << "\t" << *navigation;
            }
            io.out << "\n";
        }
        io.out.flush();
    }
    return status;
}

}  // namespace vantor::cli

/*
 * Lists the maps inside each archive named on the command line, with the probe's message and the
 * navigation found for each. A map is unpacked first and classified from the unpacked copy. Plain
 * lines go out archive by archive, while with --json the entries gather in one array that is
 * printed once at the end.
 */
#include <variant>

#include "archive/archive_path.h"
#include "archive/input_file.h"
#include "archive/pk3_archive.h"
#include "bsp/probe.h"
#include "cli/commands.h"
#include "cli/json_text.h"

namespace vantor::cli {

namespace {

constexpr int kNotReadable = 2;

// One map of an archive as list shows it.
struct ListedMap {
    std::string name;  // as an input names it
    std::string message;
    bool recognised = false;
    std::optional<std::string> navigation;
};

}  // namespace

int runList(const CommandLine& line, CliOutput io) {
    if (line.operands.empty()) {
        return usageError(io, "list takes one or more archives: vantor-bsp list ARCHIVE...");
    }
    const bool json = line.has("--json");
    int status = 0;
    Json entries = Json::array();
    // A failure does not stop the listing: the sentence goes to standard error, an entry joins the
    // array beside the good ones, and status stays at 2 even when later maps succeed.
    const auto fail = [&](const std::string& file, const std::string& sentence) {
        io.err << "vantor-bsp: " << sentence << "\n";
        io.err.flush();
        status = kNotReadable;
        entries.push_back({{"file", jsonText(file)}, {"error", jsonText(sentence)}});
    };
    for (const std::string& path : line.operands) {
        auto opened = archive::Pk3Archive::open(path);
        if (const auto* failure = std::get_if<archive::ArchiveFailure>(&opened)) {
            fail(path, archive::archiveFailureText(*failure));
            continue;
        }
        const archive::Pk3Archive& pk3 = std::get<archive::Pk3Archive>(opened);
        for (const std::string& map : pk3.mapNames()) {
            const std::string name = archive::memberPathText(path, map);
            auto unpacked = pk3.unpack(map, archive::kMaxMapMemberSize);
            if (const auto* failure = std::get_if<archive::ArchiveFailure>(&unpacked)) {
                fail(name, archive::archiveFailureText(*failure));
                continue;
            }
            const bsp::ProbeOutcome probe =
                bsp::ClassifyBspFile(std::get<fileio::InputFile>(unpacked));
            // A map the probe does not recognise is still listed, with recognised false in JSON,
            // and leaves the status as it was.
            const ListedMap listed{name, probe.message, probe.recognised, pk3.navigationFor(map)};
            if (json) {
                entries.push_back(
                    {{"file", jsonText(listed.name)},
                     {"message", jsonText(listed.message)},
                     {"recognised", listed.recognised},
                     {"navigation",
                      listed.navigation ? Json(jsonText(*listed.navigation)) : Json(nullptr)}});
                continue;
            }
            io.out << listed.name << "\t" << listed.message;
            // The third column is left out when there is no navigation, where JSON has null.
            if (listed.navigation) {
                io.out << "\t" << *listed.navigation;
            }
            io.out << "\n";
        }
        io.out.flush();
    }
    if (json) {
        printJson(io.out, Json{{"maps", std::move(entries)}});
    }
    return status;
}

}  // namespace vantor::cli

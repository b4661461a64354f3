/*
 * Checks entity texts and the entity lumps of maps for problems, and prints them one to a line or
 * as JSON. runCheck settles everything the inputs share first: the policy, the limits and the
 * definitions, which the jobs then only read. checkInput turns one path into a CheckedInput, and
 * the report callback counts, prints and drops its problems. The totals and the list of failed
 * names outlive the loop and decide the summary and the exit status.
 */
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/input_file.h"
#include "bsp/cut_short.h"
#include "bsp/entity_lump_source.h"
#include "bsp/export_failure.h"
#include "bsp/probe.h"
#include "cli/batch_commands.h"
#include "cli/commands.h"
#include "cli/input_list.h"
#include "cli/json_text.h"
#include "entities/check_limits.h"
#include "entities/definitions_file.h"
#include "entities/entity_text_file.h"
#include "entities/key_roles.h"
#include "entities/map_check.h"

namespace vantor::cli {

namespace {

constexpr int kProblemsFound = 1;
constexpr int kNotReadable = 2;
constexpr std::string_view kUsage =
    "vantor-bsp check FILE|MAP... [--defs FILE]... [--limits NAME] [--json] [-j N] [-W LEVEL] "
    "[--error=NAMES] [--warning=NAMES] [--note=NAMES] [--ignore=NAMES]";

// An empty unreadable is what marks the input as checked; result may be relied on only then. map
// chooses the "kind" in the JSON.
struct CheckedInput {
    bool map = false;
    std::string unreadable;  // why the input could not be checked, or ""
    entities::MapCheckResult result;
};

// Compares with the names the library itself prints, so input and output spellings cannot drift
// apart. An unknown word gives nothing, which readPolicy uses both to refuse a level and to skip
// options that are not its own.
std::optional<entities::Severity> severityNamed(std::string_view name) {
    for (const auto severity :
         {entities::Severity::Error, entities::Severity::Warning, entities::Severity::Note}) {
        if (entities::severityName(severity) == name) {
            return severity;
        }
    }
    return std::nullopt;
}

// Reads -W and the options that name problems into policy; a usage error's sentence when one
// is wrong.
std::optional<std::string> readPolicy(const CommandLine& line, entities::ProblemPolicy& policy) {
    // Options are applied in the order they were given, and the first wrong one ends the walk with
    // its sentence, leaving policy partly filled. The caller must not use it then.
    for (const auto& [option, value] : line.options) {
        if (option.starts_with("-W")) {
            // -W LEVEL, or -WLEVEL as compilers spell it.
            const std::string level = option == "-W" ? value : std::string(option.substr(2));
            const auto minimum = severityNamed(level);
            if (!minimum) {
                return "-W takes error, warning or note, not \"" + level + "\"";
            }
            policy.setMinimum(*minimum);
            continue;
        }
        // Dropping the two dashes makes "--error" the severity "error". Options for others, such
        // as "--limits", name no severity and are skipped below. --ignore has no severity either,
        // so it needs its own test to be told from them.
        const std::optional<entities::Severity> severity =
            option == "--ignore" ? std::nullopt : severityNamed(option.substr(2));
        if (option != "--ignore" && !severity) {
            continue;
        }
        // A comma-separated list of names.
        std::string_view names = value;
        // For "a,b" the first pass takes "a" and cuts it off with its comma; the second finds no
        // comma, takes "b" whole and ends. An empty piece, as after the comma in "a,", is looked
        // up like any other name.
        while (true) {
            const std::size_t comma = names.find(',');
            const std::string_view name = names.substr(0, comma);
            const auto kind = entities::problemKindNamed(name);
            if (!kind) {
                return std::string(option) + " names no problem \"" + std::string(name) +
                       "\"; see vantor-bsp check --help for the names";
            }
            if (severity) {
                policy.setSeverity(*kind, *severity);
            } else {
                policy.ignore(*kind);
            }
            if (comma == std::string_view::npos) {
                break;
            }
            names.remove_prefix(comma + 1);
        }
    }
    return std::nullopt;
}

// The problems, keys and limits are listed from the library's own tables, so a new entry shows up
// here without a change to this text.
void printCheckHelp(std::ostream& out) {
    out << "Usage: " << kUsage
        << "\n"
           "Lists every problem of each entity text or map's entity lump at once, as\n"
           "FILE:LINE: error|warning|note: TEXT [NAME], in file order, then a summary on\n"
           "standard error. Exit status: 0 when at most notes are reported, 1 when an error or\n"
           "a warning is, 2 when an input or the definitions cannot be read.\n\n"
           "  --defs FILE       check classes, keys, choices and spawnflags against a .def,\n"
           "                    FGD or XML .ent file of entity definitions; several add up in\n"
           "                    order, a later file's class replacing an earlier one's\n"
           "  --limits NAME     the engine's limits to check against (see below); multiplayer\n"
           "                    when not given\n"
           "  --json            the same records as JSON\n"
           "  -W LEVEL, -WLEVEL report only problems of LEVEL (error, warning, note) and above\n"
           "  --error=NAMES     report the named problems (a comma-separated list) as errors;\n"
           "  --warning=NAMES   --warning= and --note= likewise\n"
           "  --ignore=NAMES    do not report the named problems\n\n"
           "Problems:\n";
    for (const auto& info : entities::problemKinds()) {
        std::string name(info.name);
        // Pads the name to a column of 22 characters. resize also cuts, so a name has to stay
        // shorter than that to be shown whole and with a gap after it.
        name.resize(22, ' ');
        out << "  " << name << entities::severityName(info.severity) << ": " << info.summary
            << "\n";
    }
    out << "\nKeys every class knows whether its definition lists them or not:\n"
           "  every map:          model (of brush classes), those that begin with _,";
    for (const std::string_view key : entities::everyFamilyKeys()) {
        out << " " << key;
    }
    out << "\n  versions 46 to 59:  also";
    for (const std::string_view key : entities::familyKeys(entities::EngineFamily::Any)) {
        out << " " << key;
    }
    out << " (an entity text gets these too)\n";
    out << "\nLimits:\n";
    for (const auto& profile : entities::limitProfiles()) {
        std::string name(profile.name);
        name.resize(22, ' ');
        out << "  " << name << profile.summary << "\n";
    }
}

// settings is taken by value because a map sets its own engine family in it. Through a reference,
// one map's family would leak into the checks of other inputs, which may run at the same time.
CheckedInput checkInput(const std::string& path, const entities::EntityDefinitions* definitions,
                        const entities::ProblemPolicy& policy, entities::CheckSettings settings) {
    CheckedInput input;
    const archive::OpenedInput opened = archive::openInput(path);
    if (std::holds_alternative<archive::ArchiveFailure>(opened)) {
        input.unreadable = archive::openFailureText(opened);
        return input;
    }
    const auto* file = std::get_if<fileio::InputFile>(&opened);
    const bsp::ProbeOutcome probe = file ? bsp::ClassifyBspFile(*file) : bsp::ClassifyBspFile(path);
    // A header that cannot be read is no text to check either.
    if (probe.readError.isSet()) {
        input.map = true;
        input.unreadable = probe.message;
        return input;
    }
    if (probe.recognised) {
        input.map = true;
        bsp::EntityLumpSource lump;
        if (const auto failure = lump.open(*file, probe.layout)) {
            input.unreadable = bsp::exportFailureText(*failure, path);
            return input;
        }
        // The zeros that stand in for what the file lacks would be reported as the text's own.
        if (lump.cutShort()) {
            input.unreadable = bsp::cutShortText(path, *lump.cutShort());
            return input;
        }
        // A lump without text is reported as not checkable. Passing it on would make it look like
        // a map without problems.
        if (lump.holdsNoText()) {
            input.unreadable = bsp::emptyEntityLumpText(path, lump.length());
            return input;
        }
        // A map says whose engine reads it, and so which keys every entity may carry.
        settings.family = entities::familyOfVersion(probe.header.version);
        input.result = entities::checkEntityText(lump, definitions, policy, settings);
    } else {
        // A text names no version, so the family stays as the caller set it.
        input.result = entities::checkEntityFile(path, definitions, policy, settings);
    }
    // Opening well is not enough: a read can still fail during the check, and this turns such a
    // failure into the same field that the caller tests.
    if (!input.result.readable()) {
        input.unreadable = entities::readFailureText(input.result.readError);
    }
    return input;
}

struct Counts {
    std::size_t errors = 0;
    std::size_t warnings = 0;
    std::size_t notes = 0;

    // Adds to what is there and resets nothing, so a list must be passed only once to the same
    // object.
    void add(const std::vector<entities::Problem>& problems) {
        for (const auto& problem : problems) {
            switch (problem.severity) {
                case entities::Severity::Error:
                    ++errors;
                    break;
                case entities::Severity::Warning:
                    ++warnings;
                    break;
                case entities::Severity::Note:
                    ++notes;
                    break;
            }
        }
    }
    // Notes do not count: 40 notes alone leave the exit status at 0, while a single warning makes
    // it 1.
    bool failing() const { return errors + warnings > 0; }
};

// Forms the plural with a plain "s", so it suits only words that take one. 0 gives "0 errors".
std::string counted(std::size_t count, const std::string& what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// An unreadable input ends after its error, so the counts are absent and cannot be taken for
// zeros. This has to run before the caller empties the problem list.
Json jsonOf(const std::string& path, const CheckedInput& input) {
    Json entry;
    entry["file"] = jsonText(path);
    entry["kind"] = input.map ? "map" : "text";
    entry["readable"] = input.unreadable.empty();
    if (!input.unreadable.empty()) {
        entry["read_error"] = jsonText(input.unreadable);
        return entry;
    }
    entry["lines"] = input.result.lineCount;
    entry["entities"] = input.result.entityCount;
    Counts counts;
    counts.add(input.result.problems);
    entry["errors"] = counts.errors;
    entry["warnings"] = counts.warnings;
    entry["notes"] = counts.notes;
    Json problems = Json::array();
    for (const auto& problem : input.result.problems) {
        // entity counts from 0 inside and from 1 in the JSON, so 0 becomes 1. A negative value
        // means that the problem belongs to no entity and becomes null.
        problems.push_back({{"line", problem.line},
                            {"entity", problem.entity >= 0 ? Json(problem.entity + 1) : Json()},
                            {"severity", entities::severityName(problem.severity)},
                            {"name", entities::infoOf(problem.kind).name},
                            {"text", jsonText(problem.text)}});
    }
    entry["problems"] = std::move(problems);
    return entry;
}

}  // namespace

// The settings are checked before any input is opened, so a mistyped name costs no work. --help
// comes before everything, as it needs no inputs.
int runCheck(const CommandLine& line, CliOutput io) {
    if (line.has("--help")) {
        printCheckHelp(io.out);
        return 0;
    }
    entities::ProblemPolicy policy;
    if (const auto wrong = readPolicy(line, policy)) {
        return usageError(io, *wrong + ": " + std::string(kUsage));
    }
    InputList list;
    if (const auto usage = readInputList(line, io, "check", std::string(kUsage), list)) {
        return *usage;
    }
    // Has to come before several and the result slots below, which are sized by the expanded list.
    list.files = archive::expandArchives(list.files);

    entities::CheckSettings settings;
    if (const auto limits = line.value("--limits")) {
        const entities::CheckLimits* profile = entities::limitsNamed(*limits);
        if (profile == nullptr) {
            return usageError(
                io, "--limits names no profile \"" + *limits +
                        "\"; see vantor-bsp check --help for the names: " + std::string(kUsage));
        }
        settings.limits = *profile;
    }
    std::vector<std::string> defsFiles;
    for (const auto& [option, value] : line.options) {
        if (option == "--defs") {
            defsFiles.push_back(value);
        }
    }
    // Read once, before the inputs, however many there are.
    std::optional<entities::LoadedDefinitions> loaded;
    if (!defsFiles.empty()) {
        loaded = entities::loadDefinitionsFiles(defsFiles);
        // Without its definitions every input would be checked against less than was asked for, so
        // the run ends here instead of going on.
        if (loaded->readError.isSet()) {
            io.err << "vantor-bsp: Could not read the definitions file [" << loaded->readError.path
                   << "]: " << fileio::systemMessage(loaded->readError.code) << ".\n";
            return kNotReadable;
        }
        // The definitions' own faults go where the tool's messages go, in the same form, so
        // that an editor jumps to them too; they do not change the exit status.
        for (const auto& fault : loaded->faults) {
            io.err << fault.file << ":" << fault.line << ": warning: " << fault.message
                   << " [definitions]\n";
        }
    }
    // Points into loaded, which therefore has to stay alive and unchanged until the loop is done.
    // Null means that no definitions were given.
    const entities::EntityDefinitions* definitions = loaded ? &loaded->definitions : nullptr;

    const bool several = list.files.size() > 1;
    std::vector<CheckedInput> inputs(list.files.size());
    std::vector<std::string> failed;
    std::size_t unreadable = 0;
    Counts total;
    Json entries = Json::array();
    forEachInput(
        list.files.size(), list.jobs,
        [&](std::size_t i) {
            inputs[i] = checkInput(list.files[i], definitions, policy, settings);
        },
        [&](std::size_t i) {
            CheckedInput& input = inputs[i];
            const std::string& path = list.files[i];
            Counts counts;
            counts.add(input.result.problems);
            if (!input.unreadable.empty()) {
                // Both kinds of failure enter failed, but only this one raises unreadable, as the
                // two lead to different exit statuses.
                ++unreadable;
                failed.push_back(path);
                io.err << "vantor-bsp: " << input.unreadable << "\n";
                io.err.flush();
            } else if (counts.failing()) {
                failed.push_back(path);
            }
            total.errors += counts.errors;
            total.warnings += counts.warnings;
            total.notes += counts.notes;
            if (list.json) {
                entries.push_back(jsonOf(path, input));
            } else {
                // One buffer for all the lines: a large map has a hundred thousand problems.
                std::string text;
                std::size_t size = 0;
                for (const auto& problem : input.result.problems) {
                    // The 64 allow for the line number, severity, problem name and punctuation. It
                    // is only an estimate: a longer line costs a reallocation, not a wrong result.
                    size += path.size() + problem.text.size() + 64;
                }
                text.reserve(size);
                // A 64-bit number takes at most 20 characters with its sign, so 24 are enough.
                // to_chars writes no terminating zero, hence the length taken from end.
                char digits[24];
                for (const auto& problem : input.result.problems) {
                    const char* end =
                        std::to_chars(digits, digits + sizeof digits, problem.line).ptr;
                    text.append(path)
                        .append(":")
                        .append(digits, static_cast<std::size_t>(end - digits))
                        .append(": ")
                        .append(entities::severityName(problem.severity))
                        .append(": ")
                        .append(problem.text)
                        .append(" [")
                        .append(entities::infoOf(problem.kind).name)
                        .append("]\n");
                }
                io.out << text;
                io.out.flush();
            }
            input.result.problems = {};  // printed: no need to keep them
        },
        list.progress());

    if (list.json) {
        // As in the census, one input gives its bare entry and several give an object with the
        // failed names.
        if (several) {
            Json names = Json::array();
            for (const std::string& name : failed) {
                names.push_back(jsonText(name));
            }
            printJson(io.out, Json{{"inputs", std::move(entries)}, {"failed", std::move(names)}});
        } else {
            printJson(io.out, entries[0]);
        }
    }
    // Goes to the error stream, so the records on the output stay free of it. Four inputs, one of
    // them unreadable, might end in "check: 2 errors, 1 warning, 0 notes in 3 files; 1 file not
    // readable.".
    io.err << "check: " << counted(total.errors, "error") << ", "
           << counted(total.warnings, "warning") << ", " << counted(total.notes, "note") << " in "
           << counted(list.files.size() - unreadable, "file");
    if (unreadable > 0) {
        io.err << "; " << counted(unreadable, "file") << " not readable";
    }
    io.err << ".\n";
    io.err.flush();
    // An unreadable input outranks any problem found in the others, so status 1 also tells that
    // every input was read.
    if (unreadable > 0) {
        return kNotReadable;
    }
    return total.failing() ? kProblemsFound : 0;
}

}  // namespace vantor::cli

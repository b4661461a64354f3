/*
 * Takes the arguments from entry to exit status: streams that lead to a terminal are wrapped for
 * escaping, the first argument picks a row of the command table, the rest is split by that row's
 * options, and the row's function runs. The same table feeds the help text and the synopsis in
 * usage errors, so a command's name, options and wording are kept in one place. The small printers
 * that commands share for errors and single lines are here too.
 */
#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "cli/batch_commands.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/terminal_text.h"
#include "vantor_version.h"

namespace vantor::cli {

namespace {

// The second text says what value an option takes and is empty for a switch: --json is tested with
// has, while -j is read with value.
constexpr KnownOption kExportOptions[] = {{"-o", "a file name"}};
constexpr KnownOption kRebuildOptions[] = {{"--force", ""}, {"--no-aas", ""}};
constexpr KnownOption kJsonOptions[] = {{"--json", ""}};
constexpr KnownOption kInputsOptions[] = {{"--json", ""}, {"-j", "a number of inputs"}};
constexpr KnownOption kApplyOptions[] = {{"-o", "a file name"},
                                         {"--out-dir", "a folder"},
                                         {"--in-place", ""},
                                         {"--dry-run", ""},
                                         {"--json", ""},
                                         {"-j", "a number of inputs"},
                                         {"--rules", "a rule file"},
                                         {"--rules-dir", "a folder"},
                                         {"--strict", ""},
                                         {"--dialect", "a rule form"},
                                         {"--no-aas", ""},
                                         {"--follow-links", ""}};
// Here --rules is a switch, while in apply's table it takes a rule file, so the two commands
// cannot share one table.
constexpr KnownOption kDiffOptions[] = {
    {"--json", ""}, {"--rules", ""}, {"--dialect", "a rule form"}, {"--exact-order", ""}};
constexpr KnownOption kCheckOptions[] = {{"--defs", "a definitions file"},
                                         {"--limits", "a limits profile"},
                                         {"--json", ""},
                                         {"-j", "a number of inputs"},
                                         {"-W", "a level"},
                                         {"-Werror", ""},
                                         {"-Wwarning", ""},
                                         {"-Wnote", ""},
                                         {"--error", "names"},
                                         {"--warning", "names"},
                                         {"--note", "names"},
                                         {"--ignore", "names"},
                                         {"--help", ""}};

// One row of the table. The views and the span refer to literals and constexpr arrays, so a row
// owns nothing.
struct Command {
    std::string_view name;
    std::string_view synopsis;
    std::string_view summary;
    int (*run)(const CommandLine&, CliOutput);
    std::span<const KnownOption> options = {};
};

// Help lists the rows in this order, and the first argument must equal a name exactly. A new row
// is enough to make a command both callable and listed.
constexpr Command kCommands[] = {
    {"probe", "probe MAP", "identify the map's variant from its header version", runProbe},
    {"info", "info MAP|ARCHIVE [--json]", "identify the map and list its lump directory", runInfo,
     kJsonOptions},
    {"list", "list ARCHIVE... [--json]", "list the maps inside .pk3 archives with their variants",
     runList, kJsonOptions},
    {"export", "export MAP [-o FILE]", "write the entity lump as text (default entities.txt)",
     runExport, kExportOptions},
    {"verify", "verify FILE|MAP... [--json] [-j N]", "check entity text against the grammar",
     runVerify, kInputsOptions},
    {"census", "census FILE|MAP... [--json] [-j N]", "count the entities of each classname",
     runCensus, kInputsOptions},
    {"purge", "purge FILE CLASSNAME", "remove every entity of one classname from FILE", runPurge},
    {"tree", "tree FILE|MAP", "show the entities as a tree grouped by classname", runTree},
    {"rebuild", "rebuild MAP ENTITIES [NEWMAP] [--force] [--no-aas]",
     "write a new map whose entity lump is ENTITIES' text", runRebuild, kRebuildOptions},
    {"apply",
     "apply (RULES | --rules FILE... | --rules-dir DIR) INPUT... (-o OUT | --out-dir DIR "
     "[--follow-links] | --in-place | --dry-run) [--no-aas] [--strict] [--dialect FORM] [--json] "
     "[-j N]",
     "filter, modify and add entities of texts or maps by rule files", runApply, kApplyOptions},
    {"diff", "diff A B [--json] [--rules [--dialect FORM] [--exact-order]]",
     "the entities added, removed and changed from A to B, or rules making B", runDiff,
     kDiffOptions},
    {"check", "check FILE|MAP... [--defs FILE]... [--limits NAME] [--json] [-j N]",
     "list every problem of the entities at once (check --help)", runCheck, kCheckOptions},
};

void printHelp(std::ostream& out) {
    out << "Usage: vantor-bsp COMMAND ARGUMENTS\n"
           "Edits the entity lump of BSP map files.\n\n"
           "Commands:\n";
    for (const auto& command : kCommands) {
        std::string synopsis(command.synopsis);
        // Summaries start after 46 characters: two spaces, 42 for the synopsis and two more.
        // "probe MAP" has 9 characters and is padded by 33; rebuild's synopsis has 50 and takes a
        // line of its own.
        if (synopsis.size() > 42) {
            // A long synopsis gets a line of its own, the summary under it in the column.
            out << "  " << synopsis << "\n" << std::string(46, ' ') << command.summary << "\n";
            continue;
        }
        synopsis.resize(42, ' ');
        out << "  " << synopsis << "  " << command.summary << "\n";
    }
    out << "\n  --help                                      show this help\n"
           "  --version                                   show the version\n"
           "\nOptions may come before or after the file names; \"--\" ends the options, so\n"
           "\"vantor-bsp verify -- -x\" checks the file \"-x\".\n"
           "On a terminal, control bytes of entity text and file names (below 0x20 other than\n"
           "tab and line feed, and 0x7F) are shown as \\xHH; into a pipe or a file they are\n"
           "exact. JSON output escapes them as JSON does, on a terminal too.\n"
           "verify, census and apply take several inputs and run them at once, -j N at a time\n"
           "(one per core by default), then print a summary line; the README describes rule\n"
           "files, diff's output and the fields of --json.\n"
           "A map inside an archive is named ARCHIVE.pk3:maps/NAME.bsp; a bare ARCHIVE.pk3 given\n"
           "to a command that takes several inputs means every map in it.\n";
}

int runCommandLine(const Arguments& args, CliOutput io) {
    // Help that was not asked for goes to standard error with the usage status, so a script
    // reading the output does not take it for results.
    if (args.empty()) {
        printHelp(io.err);
        return kUsageError;
    }
    const std::string& name = args.front();
    // Looked for only as the first argument; in "check --help" the option reaches check by way of
    // its own table.
    if (name == "--help" || name == "-h" || name == "help") {
        printHelp(io.out);
        return 0;
    }
    if (name == "--version") {
        // The compiler joins the adjacent literals, so VANTOR_VERSION must be a string literal.
        io.out << "vantor-bsp " VANTOR_VERSION "\n";
        return 0;
    }
    for (const auto& command : kCommands) {
        if (command.name == name) {
            const CommandLine line = splitCommandLine(std::span(args).subspan(1), command.options);
            if (!line.error.empty()) {
                return usageError(io, line.error + ": vantor-bsp " + std::string(command.synopsis));
            }
            return command.run(line, io);
        }
    }
    return usageError(io, "unknown command \"" + name + "\"; see vantor-bsp --help.");
}

}  // namespace

// Hands back the status, so that a command can report and leave in one return statement.
int usageError(CliOutput io, const std::string& sentence) {
    io.err << "vantor-bsp: " << sentence << "\n";
    return kUsageError;
}

std::string stoppedAtLineText(const std::string& path, std::int64_t line, std::string_view what) {
    return path + ": line " + std::to_string(line) + " breaks the grammar; the " +
           std::string(what) + ".";
}

// Flushed at each call, so a reader of a pipe gets the line at once and an error printed next does
// not overtake it.
void printLine(std::ostream& out, std::string_view text) {
    out << text << '\n';
    out.flush();
}

int runVantorBsp(const Arguments& args, CliOutput io) {
    // Everything the commands print passes through here, so the escaping is done in one place.
    std::optional<EscapingStream> out;
    std::optional<EscapingStream> err;
    // Each wrapper is made only for a terminal; pipes and files get the exact bytes. Both must
    // live until runCommandLine returns, as the commands print through references to their
    // streams.
    if (io.outIsTerminal) {
        out.emplace(io.out);
    }
    if (io.errIsTerminal) {
        err.emplace(io.err);
    }
    // The progress stream is the unwrapped io.err, since the wrapper would escape the carriage
    // return the bar is drawn with. It is null when standard error is no terminal, and
    // readInputList then sets up no bar.
    return runCommandLine(
        args, {out ? out->stream() : io.out, err ? err->stream() : io.err, io.outIsTerminal,
               io.errIsTerminal, io.errIsTerminal ? &io.err : nullptr, io.progressColumns});
}

}  // namespace vantor::cli

#include "cli/commands.h"
#include "entities/census.h"
#include "entities/classname_rows.h"
#include "entities/entity_lines.h"
#include "entities/purge.h"

namespace vantor::cli {

namespace {

constexpr int kNothingDone = 2;

// The purge takes the classname as the window's list shows it, lower-cased: a name typed with
// capitals, as the file spells it, matches nothing. Says so, with the row it was meant for.
void noteCapitals(const std::string& path, const std::string& classname, CliOutput io) {
    const std::string lower = entities::lowerAscii(classname);
    if (lower == classname) {
        return;
    }
    entities::PlainClassnameRows rows;
    if (!entities::CensusClassnames(path, rows).opened) {
        return;
    }
    for (const auto& row : rows.rows()) {
        if (row.classname == lower) {
            io.err << "vantor-bsp: no entity has the classname " << classname
                   << "; the purge compares the names lower-cased, as the window's list shows "
                      "them, and "
                   << lower << " has " << row.count << " entities.\n";
            return;
        }
    }
}

}  // namespace

int runPurge(const CommandLine& line, CliOutput io) {
    const std::vector<std::string>& args = line.operands;
    if (args.size() != 2) {
        return usageError(io,
                          "purge takes an entities file and a classname: vantor-bsp purge FILE "
                          "CLASSNAME");
    }
    const std::string& path = args[0];
    const std::string& classname = args[1];
    const entities::PurgeResult result = entities::PurgeClassname(path, classname);
    if (result.outcome != entities::PurgeResult::Outcome::Purged) {
        io.err << "vantor-bsp: " << entities::purgeFailureText(result, path) << "\n";
        return kNothingDone;
    }
    printLine(io.out, entities::purgeMessageBox(result, classname).text);
    if (result.purged == 0) {
        noteCapitals(path, classname, io);
    }
    return 0;
}

}  // namespace vantor::cli

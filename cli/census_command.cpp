#include <string>

#include "cli/commands.h"
#include "entities/census.h"
#include "entities/classname_rows.h"
#include "entities/entity_text_file.h"

namespace vantor::cli {

namespace {
constexpr int kNotReadable = 2;
}  // namespace

int runCensus(const CommandLine& line, CliOutput io) {
    if (line.operands.size() != 1) {
        return usageError(io, "census takes one entities file: vantor-bsp census FILE");
    }
    entities::PlainClassnameRows rows;
    const entities::CensusResult result = entities::CensusClassnames(line.operands[0], rows);
    if (!result.opened || result.readError.isSet()) {
        io.err << "vantor-bsp: " << entities::readFailureText(result.readError) << "\n";
        return kNotReadable;
    }
    std::string text;
    for (const auto& row : rows.rows()) {
        text += row.classname;
        text += '\t';
        text += row.count;
        text += '\n';
    }
    io.out << text;
    return 0;
}

}  // namespace vantor::cli

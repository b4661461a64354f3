#include "cli/commands.h"
#include "entities/entity_text_file.h"
#include "entities/verify_entity_file.h"

namespace vantor::cli {

namespace {
constexpr int kGrammarError = 1;
constexpr int kNotReadable = 2;
}  // namespace

int runVerify(const CommandLine& line, CliOutput io) {
    if (line.operands.size() != 1) {
        return usageError(io, "verify takes one entities file: vantor-bsp verify FILE");
    }
    const entities::VerifyResult result = entities::VerifyEntityFile(line.operands[0]);
    if (!result.readable()) {
        io.err << "vantor-bsp: " << entities::readFailureText(result.readError) << "\n";
        return kNotReadable;
    }
    for (const MessageBoxText& box :
         entities::verifyBoxes(result, entities::VerifyCommand::Verify)) {
        printLine(io.out, box.text);
    }
    return result.hasError ? kGrammarError : 0;
}

}  // namespace vantor::cli

/*
 * Renders one entities file as a tree straight to io.out and turns the outcome into an exit code,
 * with problems reported on io.err.
 */
#include <string_view>

#include "cli/commands.h"
#include "entities/entity_text_file.h"
#include "entities/entity_tree_text.h"

namespace vantor::cli {

namespace {
constexpr int kNotReadable = 2;
}  // namespace

int runTree(const CommandLine& line, CliOutput io) {
    if (line.operands.size() != 1) {
        return usageError(io, "tree takes one entities file: vantor-bsp tree FILE");
    }
    // The tree is only known once the whole file has been read: nothing goes out before.
    const entities::TreeFillResult result =
        entities::RenderEntityTree(line.operands[0], [&](std::string_view text) {
            io.out.write(text.data(), static_cast<std::streamsize>(text.size()));
        });
    if (!result.readable()) {
        io.err << "vantor-bsp: " << entities::readFailureText(result.readError) << "\n";
        return kNotReadable;
    }
    // Zero means no early stop. Otherwise the entities closed before that line are already on
    // io.out, so the notice goes to io.err and redirected output holds the tree alone.
    if (result.stoppedAtLine > 0) {
        io.err << "vantor-bsp: "
               << stoppedAtLineText(line.operands[0], result.stoppedAtLine,
                                    "tree stopped there and shows the entities closed before it")
               << "\n";
        return kStoppedEarly;
    }
    return 0;
}

}  // namespace vantor::cli

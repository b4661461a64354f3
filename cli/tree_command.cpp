#include <string_view>

#include "archive/entity_text_input.h"
#include "cli/commands.h"
#include "entities/entity_text_file.h"
#include "entities/entity_tree_text.h"

namespace vantor::cli {

namespace {
constexpr int kNotReadable = 2;
}  // namespace

int runTree(const CommandLine& line, CliOutput io) {
    if (line.operands.size() != 1) {
        return usageError(io, "tree takes one entities file or map: vantor-bsp tree FILE|MAP");
    }
    const std::string& path = line.operands[0];
    archive::EntityTextInput input;
    if (const auto why = input.open(path)) {
        io.err << "vantor-bsp: " << *why << "\n";
        return kNotReadable;
    }
    // The tree is only known once the whole file has been read: nothing goes out before.
    const auto write = [&](std::string_view text) {
        io.out.write(text.data(), static_cast<std::streamsize>(text.size()));
    };
    const entities::TreeFillResult result = input.source()
                                                ? entities::RenderEntityTree(*input.source(), write)
                                                : entities::RenderEntityTree(path, write);
    if (!result.readable()) {
        io.err << "vantor-bsp: " << entities::readFailureText(result.readError) << "\n";
        return kNotReadable;
    }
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

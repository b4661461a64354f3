#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "entities/entity_text_file.h"
#include "entities/entity_tree.h"
#include "entities/plain_entity_tree.h"

namespace vantor::cli {

namespace {

constexpr int kNotReadable = 2;
constexpr std::size_t kWriteAt = 256 * 1024;

// Depth first, each item two spaces deeper than its parent, in the viewer's order. Lines are put
// into a buffer with room to spare, written out whenever it is nearly full.
void printTree(const entities::EntityTree& tree, std::ostream& out) {
    using entities::kTreeRoot;
    std::string buffer(kWriteAt + 64, ' ');
    std::size_t used = 0;
    const auto put = [&](const char* bytes, std::size_t size) {
        if (used + size > buffer.size()) {
            out.write(buffer.data(), static_cast<std::streamsize>(used));
            used = 0;
            if (size > buffer.size()) {
                buffer.resize(size);
            }
        }
        std::memcpy(buffer.data() + used, bytes, size);
        used += size;
    };
    std::string indent;
    std::vector<entities::TreeItem> resumeAt;  // the next sibling of each open ancestor
    entities::TreeItem item = tree.GetRootItem();
    while (item != kTreeRoot) {
        const std::string_view text = tree.text(item);
        indent.assign(2 * resumeAt.size(), ' ');
        put(indent.data(), indent.size());
        put(text.data(), text.size());
        put("\n", 1);
        if (const entities::TreeItem child = tree.GetChildItem(item); child != kTreeRoot) {
            resumeAt.push_back(tree.GetNextSiblingItem(item));
            item = child;
            continue;
        }
        item = tree.GetNextSiblingItem(item);
        while (item == kTreeRoot && !resumeAt.empty()) {
            item = resumeAt.back();
            resumeAt.pop_back();
        }
    }
    out.write(buffer.data(), static_cast<std::streamsize>(used));
}

}  // namespace

int runTree(const CommandLine& line, CliOutput io) {
    if (line.operands.size() != 1) {
        return usageError(io, "tree takes one entities file: vantor-bsp tree FILE");
    }
    entities::EntityTree tree;
    const entities::TreeFillResult result = entities::FillEntityTree(line.operands[0], tree);
    if (!result.readable()) {
        io.err << "vantor-bsp: " << entities::readFailureText(result.readError) << "\n";
        return kNotReadable;
    }
    printTree(tree, io.out);
    return 0;
}

}  // namespace vantor::cli

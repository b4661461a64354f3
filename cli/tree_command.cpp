#include <string>
#include <vector>

#include "cli/commands.h"
#include "entities/entity_text_file.h"
#include "entities/entity_tree.h"
#include "entities/plain_entity_tree.h"

namespace vantor::cli {

namespace {

constexpr int kNotReadable = 2;
constexpr std::size_t kWriteAt = 64 * 1024;

// Depth first, each item two spaces deeper than its parent, in the viewer's order.
void printTree(const entities::EntityTree& tree, std::ostream& out) {
    using entities::kTreeRoot;
    std::string text;
    std::vector<entities::TreeItem> resumeAt;  // the next sibling of each open ancestor
    entities::TreeItem item = tree.GetRootItem();
    while (item != kTreeRoot) {
        text.append(2 * resumeAt.size(), ' ');
        text += tree.text(item);
        text += '\n';
        if (text.size() >= kWriteAt) {
            out << text;
            text.clear();
        }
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
    out << text;
}

}  // namespace

int runTree(const Arguments& args, CliOutput io) {
    if (args.size() != 1) {
        return usageError(io, "tree takes one entities file: vantor-bsp tree FILE");
    }
    entities::EntityTree tree;
    const entities::TreeFillResult result = entities::FillEntityTree(args[0], tree);
    if (!result.readable()) {
        io.err << "vantor-bsp: " << entities::readFailureText(result.readError) << "\n";
        return kNotReadable;
    }
    printTree(tree, io.out);
    return 0;
}

}  // namespace vantor::cli

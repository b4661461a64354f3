#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/byte_source.h"
#include "fileio/io_error.h"

namespace vantor::entities {

// A tree item handle; kTreeRoot stands for the top level and for "no item".
using TreeItem = std::uintptr_t;
constexpr TreeItem kTreeRoot = 0;

// The tree control operations that the fill relies on. The viewer passes its tree; the tool and
// the tests pass EntityTree.
class EntityTreeControl {
public:
    virtual ~EntityTreeControl() = default;
    virtual void DeleteAllItems() = 0;
    // Appends an item as the last child of parent (kTreeRoot: the top level). Returns kTreeRoot
    // when no item can be added.
    virtual TreeItem InsertItem(std::string_view text, TreeItem parent) = 0;
    virtual TreeItem GetRootItem() const = 0;  // the first top-level item, or kTreeRoot
    virtual TreeItem GetNextSiblingItem(TreeItem item) const = 0;
    virtual TreeItem GetChildItem(TreeItem item) const = 0;
    virtual std::string GetItemText(TreeItem item) const = 0;
    // Sorts the children of parent (kTreeRoot: the top level) by text ignoring case, one level.
    virtual void SortChildren(TreeItem parent) = 0;
};

struct TreeFillResult {
    bool opened = false;
    // Set when the file could not be opened, or a read failed part way through it.
    fileio::IoError readError;

    bool readable() const { return opened && !readError.isSet(); }
};

// Receives the entities of a text as the viewer groups them, in file order.
class EntitySink {
public:
    virtual ~EntitySink() = default;
    // One entity with at least one line: label is the item text of its first classname line
    // (the key matched in any case), empty when it has none; lines are the item texts of its
    // other lines in file order, for the sink to reorder. False when the sink takes no more.
    virtual bool entity(std::string_view label, std::vector<std::string_view>& lines) = 0;
};

// Reads the entity text file at path up to where the validator would stop, and hands each
// entity to sink. The viewer shows nothing when the file cannot be read; the result is for the
// tool.
TreeFillResult ReadEntityTree(const std::string& path, EntitySink& sink);
TreeFillResult ReadEntityTree(fileio::ByteSource& source, EntitySink& sink);

// The item texts the tree gives the one entity of text: its label and its other lines in file
// order; false when text holds no entity with lines.
bool EntityItemTexts(std::string_view text, std::string& label, std::vector<std::string>& lines);

// Fills tree from the entity text file at path: a classname item per label in sorted order, the
// entities numbered under it in file order, each entity's lines sorted under its number.
TreeFillResult FillEntityTree(const std::string& path, EntityTreeControl& tree);
// The same from source; entityItems, when given, receives each entity's item in file order.
TreeFillResult FillEntityTree(fileio::ByteSource& source, EntityTreeControl& tree,
                              std::vector<TreeItem>* entityItems);

}  // namespace vantor::entities

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace vantor::entities

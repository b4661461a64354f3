#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entities/entity_tree_control.h"

namespace vantor::entities {

// A tree of text items kept compact enough for a map's whole entity lump: the texts share a few
// large blocks and each item is four 32-bit numbers. Item texts are at most 65535 bytes; a longer
// one is cut.
class EntityTree final : public EntityTreeControl {
public:
    EntityTree();

    void DeleteAllItems() override;
    TreeItem InsertItem(std::string_view text, TreeItem parent) override;
    TreeItem GetRootItem() const override;
    TreeItem GetNextSiblingItem(TreeItem item) const override;
    TreeItem GetChildItem(TreeItem item) const override;
    std::string GetItemText(TreeItem item) const override;
    void SortChildren(TreeItem parent) override;
    // Gives parent these children instead of the ones it had, sorted as SortChildren sorts them.
    // The old children stay stored but belong to no item.
    bool ReplaceChildren(TreeItem parent, const std::vector<std::string>& texts);
    // Takes parent's last child out of the tree (it stays stored but belongs to no item); the
    // item taken, or kTreeRoot when parent has no child.
    TreeItem DetachLastChild(TreeItem parent);

    // Read access for an item model. The first call after a change builds an index of 16 bytes
    // per item; every call after it takes constant time. kTreeRoot is the top level's parent.
    std::size_t itemCount() const { return m_nodes.size() - 1; }
    std::string_view text(TreeItem item) const;
    std::size_t childCount(TreeItem parent) const;
    TreeItem child(TreeItem parent, std::size_t row) const;  // kTreeRoot past the last row
    TreeItem parent(TreeItem item) const;
    std::size_t row(TreeItem item) const;

private:
    struct Node {
        std::uint32_t text = 0;  // where the text's length and bytes stand in the blocks
        std::uint32_t firstChild = 0;
        std::uint32_t lastChild = 0;
        std::uint32_t nextSibling = 0;
    };

    bool isItem(TreeItem item) const { return item != kTreeRoot && item < m_nodes.size(); }
    bool isParent(TreeItem item) const { return item < m_nodes.size(); }
    bool storeText(std::string_view text, std::uint32_t& where);
    void buildIndex() const;

    std::vector<Node> m_nodes;  // [0] stands for the top level
    std::vector<std::string> m_blocks;
    struct SortEntry {
        std::uint32_t item;
        std::string_view text;
    };
    std::vector<SortEntry> m_sortBuffer;

    // The model's index: children grouped by parent in item order.
    mutable bool m_indexed = false;
    mutable std::vector<std::uint32_t> m_parent;
    mutable std::vector<std::uint32_t> m_slotOf;     // where each item stands in m_slots
    mutable std::vector<std::uint32_t> m_firstSlot;  // one more than there are nodes
    mutable std::vector<std::uint32_t> m_slots;
};

}  // namespace vantor::entities

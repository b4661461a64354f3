#include "entities/entity_tree.h"

#include <algorithm>
#include <limits>

#include "entities/ascii_case.h"

namespace vantor::entities {

namespace {

// A text's position is one 32-bit number: the block in the upper 12 bits, the offset in the lower
// 20. Offset 5 in block 3 is 3 * 1048576 + 5 = 3145733. That allows 4096 blocks of 1 MiB, and the
// longest record, 65537 bytes, fits in an empty block.
constexpr unsigned kBlockBits = 20;
constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
constexpr std::size_t kMaxBlocks = std::size_t{1} << (32 - kBlockBits);
constexpr std::size_t kMaxText = 0xFFFF;
constexpr std::size_t kLengthBytes = 2;
constexpr std::size_t kMaxNodes = std::numeric_limits<std::uint32_t>::max();

unsigned char foldedByte(char c) {
    return static_cast<unsigned char>(asciiLower(c));
}

// Children nearly always differ in their first bytes, so the loop stops early.
bool lessIgnoringCase(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = foldedByte(a[i]);
        const unsigned char y = foldedByte(b[i]);
        if (x != y) {
            return x < y;
        }
    }
    // With equal common bytes the shorter text comes first, "key" before "key2". Texts that differ
    // only in ASCII case compare equal.
    return a.size() < b.size();
}

}  // namespace

EntityTree::EntityTree() {
    m_nodes.emplace_back();
}

void EntityTree::DeleteAllItems() {
    m_nodes.clear();
    m_nodes.emplace_back();
    m_blocks.clear();
    m_indexed = false;
    m_parent = {};
    m_slotOf = {};
    m_firstSlot = {};
    m_slots = {};
}

bool EntityTree::storeText(std::string_view text, std::uint32_t& where) {
    text = text.substr(0, kMaxText);
    const std::size_t record = kLengthBytes + text.size();
    if (m_blocks.empty() || m_blocks.back().size() + record > kBlockSize) {
        if (m_blocks.size() == kMaxBlocks) {
            return false;
        }
        // Growing m_blocks moves the strings, but their heap buffers stay where they are, so views
        // into earlier blocks remain good.
        m_blocks.emplace_back();
        // Reserved once, so views into a block stay valid while it fills.
        m_blocks.back().reserve(kBlockSize);
    }
    std::string& block = m_blocks.back();
    where = static_cast<std::uint32_t>(((m_blocks.size() - 1) << kBlockBits) | block.size());
    // Low byte first: a length of 300 is stored as 44 and 1, since 44 + 1 * 256 = 300.
    const char length[kLengthBytes] = {static_cast<char>(text.size() & 0xFF),
                                       static_cast<char>(text.size() >> 8)};
    block.append(length, kLengthBytes).append(text);
    return true;
}

TreeItem EntityTree::InsertItem(std::string_view text, TreeItem parent) {
    if (!isParent(parent) || m_nodes.size() >= kMaxNodes) {
        return kTreeRoot;
    }
    Node node;
    if (!storeText(text, node.text)) {
        return kTreeRoot;
    }
    const auto id = static_cast<std::uint32_t>(m_nodes.size());
    m_nodes.push_back(node);
    // Taken only after push_back, which may reallocate m_nodes and would leave an earlier
    // reference dangling.
    Node& owner = m_nodes[parent];
    if (owner.lastChild == 0) {
        owner.firstChild = id;
    } else {
        m_nodes[owner.lastChild].nextSibling = id;
    }
    owner.lastChild = id;
    m_indexed = false;
    return id;
}

TreeItem EntityTree::GetRootItem() const {
    return m_nodes.front().firstChild;
}

TreeItem EntityTree::GetNextSiblingItem(TreeItem item) const {
    return isItem(item) ? m_nodes[item].nextSibling : kTreeRoot;
}

TreeItem EntityTree::GetChildItem(TreeItem item) const {
    return isParent(item) ? m_nodes[item].firstChild : kTreeRoot;
}

std::string_view EntityTree::text(TreeItem item) const {
    if (!isItem(item)) {
        return {};
    }
    const std::uint32_t where = m_nodes[item].text;
    const std::string& block = m_blocks[where >> kBlockBits];
    const std::size_t offset = where & (kBlockSize - 1);
    // The casts to unsigned char keep a length byte of 128 or more from turning negative where
    // char is signed.
    const std::size_t length =
        static_cast<unsigned char>(block[offset]) |
        static_cast<std::size_t>(static_cast<unsigned char>(block[offset + 1])) << 8;
    return std::string_view(block).substr(offset + kLengthBytes, length);
}

std::string EntityTree::GetItemText(TreeItem item) const {
    return std::string(text(item));
}

void EntityTree::SortChildren(TreeItem parent) {
    if (!isParent(parent)) {
        return;
    }
    m_sortBuffer.clear();
    for (std::uint32_t c = m_nodes[parent].firstChild; c != 0; c = m_nodes[c].nextSibling) {
        m_sortBuffer.push_back({c, text(c)});
    }
    if (m_sortBuffer.size() < 2) {
        return;
    }
    const auto less = [](const SortEntry& a, const SortEntry& b) {
        return lessIgnoringCase(a.text, b.text);
    };
    // Stable, so children whose texts compare equal keep the order they were inserted in.
    std::stable_sort(m_sortBuffer.begin(), m_sortBuffer.end(), less);
    Node& owner = m_nodes[parent];
    owner.firstChild = m_sortBuffer.front().item;
    owner.lastChild = m_sortBuffer.back().item;
    for (std::size_t i = 0; i + 1 < m_sortBuffer.size(); ++i) {
        m_nodes[m_sortBuffer[i].item].nextSibling = m_sortBuffer[i + 1].item;
    }
    // The new last child may have had a sibling before the sort; its old link would make the chain
    // loop.
    m_nodes[m_sortBuffer.back().item].nextSibling = 0;
    m_indexed = false;
}

TreeItem EntityTree::DetachLastChild(TreeItem parent) {
    if (!isParent(parent) || m_nodes[parent].lastChild == 0) {
        return kTreeRoot;
    }
    Node& owner = m_nodes[parent];
    const std::uint32_t last = owner.lastChild;
    std::uint32_t before = 0;
    for (std::uint32_t c = owner.firstChild; c != last; c = m_nodes[c].nextSibling) {
        before = c;
    }
    if (before == 0) {
        owner.firstChild = 0;
    } else {
        m_nodes[before].nextSibling = 0;
    }
    owner.lastChild = before;
    m_indexed = false;
    return last;
}

bool EntityTree::ReplaceChildren(TreeItem parent, const std::vector<std::string>& texts) {
    if (!isParent(parent)) {
        return false;
    }
    // As many children as before (a value changed) keep the index: the new ones take the old
    // ones' slots, so that an edit costs what the entity holds.
    const bool keepIndex = m_indexed && texts.size() == childCount(parent);
    m_nodes[parent].firstChild = 0;
    m_nodes[parent].lastChild = 0;
    m_indexed = false;
    for (const std::string& text : texts) {
        // On failure parent keeps the children added so far, unsorted, and the index stays stale.
        if (InsertItem(text, parent) == kTreeRoot) {
            return false;
        }
    }
    SortChildren(parent);
    if (keepIndex) {
        const std::uint32_t end = m_firstSlot.back();
        // New items have no children, so each gets an empty range at the end. With 10 nodes, 9
        // used slots and 3 children replaced, the new ids are 10 to 12 and m_firstSlot grows from
        // 11 to 14 entries, the added ones all 9.
        m_firstSlot.resize(m_nodes.size() + 1, end);
        m_parent.resize(m_nodes.size(), static_cast<std::uint32_t>(parent));
        m_slotOf.resize(m_nodes.size(), 0);
        std::uint32_t slot = m_firstSlot[parent];
        for (std::uint32_t c = m_nodes[parent].firstChild; c != 0; c = m_nodes[c].nextSibling) {
            m_slots[slot] = c;
            m_slotOf[c] = slot++;
        }
        m_indexed = true;
    }
    return true;
}

// Lays the children of node 0, then node 1 and so on, end to end in m_slots. If items 1 and 3 are
// at the top level and 2 is under 1, m_slots is 1, 3, 2 and m_firstSlot is 0, 2, 3, 3, 3. The
// extra last entry lets childCount subtract neighbours for the last node too.
void EntityTree::buildIndex() const {
    if (m_indexed) {
        return;
    }
    const std::size_t count = m_nodes.size();
    m_parent.assign(count, 0);
    m_slotOf.assign(count, 0);
    m_firstSlot.assign(count + 1, 0);
    m_slots.assign(count - 1, 0);
    std::uint32_t slot = 0;
    for (std::size_t id = 0; id < count; ++id) {
        m_firstSlot[id] = slot;
        for (std::uint32_t c = m_nodes[id].firstChild; c != 0; c = m_nodes[c].nextSibling) {
            m_slots[slot] = c;
            m_slotOf[c] = slot;
            m_parent[c] = static_cast<std::uint32_t>(id);
            ++slot;
        }
    }
    m_firstSlot[count] = slot;
    m_indexed = true;
}

std::size_t EntityTree::childCount(TreeItem parent) const {
    if (!isParent(parent)) {
        return 0;
    }
    buildIndex();
    return m_firstSlot[parent + 1] - m_firstSlot[parent];
}

TreeItem EntityTree::child(TreeItem parent, std::size_t row) const {
    // childCount also brings the index up to date, so it must run before m_slots is read.
    if (row >= childCount(parent)) {
        return kTreeRoot;
    }
    return m_slots[m_firstSlot[parent] + row];
}

TreeItem EntityTree::parent(TreeItem item) const {
    if (!isItem(item)) {
        return kTreeRoot;
    }
    buildIndex();
    return m_parent[item];
}

std::size_t EntityTree::row(TreeItem item) const {
    if (!isItem(item)) {
        return 0;
    }
    buildIndex();
    return m_slotOf[item] - m_firstSlot[m_parent[item]];
}

}  // namespace vantor::entities

/*
 * Exercises EntityTree by itself, without reading a file: items are inserted under a parent
 * handle, sorted a level at a time and read back. Two views of the same items are checked, the
 * first-child and next-sibling links and the access by index and row, and they must agree after
 * inserts and sorts. kTreeRoot serves both as the parent of the top items and as the answer for
 * "no such item".
 */
#include "entities/entity_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vantor::entities::EntityTree;
using vantor::entities::kTreeRoot;
using vantor::entities::TreeItem;

namespace {

// Collects the children by their links, so the result shows the order that sorting left.
std::vector<std::string> childTexts(const EntityTree& tree, TreeItem parent) {
    std::vector<std::string> texts;
    for (TreeItem c = tree.GetChildItem(parent); c != kTreeRoot; c = tree.GetNextSiblingItem(c)) {
        texts.push_back(tree.GetItemText(c));
    }
    return texts;
}

}  // namespace

TEST(EntityTree, SortsOneLevelIgnoringCaseAndKeepsEqualTextsInOrder) {
    EntityTree tree;
    const TreeItem parent = tree.InsertItem("p", kTreeRoot);
    // The texts b and B are equal when case is ignored, as are Ab and aB, so they must keep the
    // order of insertion. The underscore (0x5F) comes before the letters only if they are compared
    // in lower case, and the byte C3 comes last only if bytes compare as unsigned.
    for (const char* text : {"b", "Ab", "_x", "a", "aB", "\xC3\xA9", "B"}) {
        tree.InsertItem(text, parent);
    }
    // Taken before the sort, the first child is b, which then moves to fifth place.
    const TreeItem grandchild = tree.InsertItem("z", tree.GetChildItem(parent));
    tree.SortChildren(parent);
    EXPECT_EQ(childTexts(tree, parent),
              (std::vector<std::string>{"_x", "a", "Ab", "aB", "b", "B", "\xC3\xA9"}));
    // The first child before the sort still owns its child.
    for (TreeItem c = tree.GetChildItem(parent); c != kTreeRoot; c = tree.GetNextSiblingItem(c)) {
        if (tree.GetItemText(c) == "b") {
            EXPECT_EQ(tree.GetChildItem(c), grandchild);
        }
    }
}

TEST(EntityTree, ModelAccessAgreesWithTheLinksAfterEveryChange) {
    EntityTree tree;
    const TreeItem b = tree.InsertItem("b", kTreeRoot);
    const TreeItem a = tree.InsertItem("a", kTreeRoot);
    const TreeItem b1 = tree.InsertItem("1", b);
    EXPECT_EQ(tree.childCount(kTreeRoot), 2u);
    EXPECT_EQ(tree.child(kTreeRoot, 0), b);
    EXPECT_EQ(tree.row(a), 1u);

    tree.SortChildren(kTreeRoot);
    // Inserting under b after it has moved from row 0 to row 1 checks that its handle and its list
    // of children survived the sort.
    const TreeItem b2 = tree.InsertItem("2", b);
    EXPECT_EQ(tree.child(kTreeRoot, 0), a);
    EXPECT_EQ(tree.row(b), 1u);
    EXPECT_EQ(tree.childCount(b), 2u);
    EXPECT_EQ(tree.child(b, 1), b2);
    EXPECT_EQ(tree.parent(b1), b);
    EXPECT_EQ(tree.parent(b), kTreeRoot);
    EXPECT_EQ(tree.row(b2), 1u);
    EXPECT_EQ(tree.childCount(a), 0u);
    // Rows of b are 0 and 1, so index 2 is one past the end.
    EXPECT_EQ(tree.child(b, 2), kTreeRoot);
    EXPECT_EQ(tree.itemCount(), 4u);
}

TEST(EntityTree, HandlesThatNameNoItemGiveNothing) {
    EntityTree tree;
    const TreeItem a = tree.InsertItem("a", kTreeRoot);
    // One handle lies just past the last item. The other would turn into 0 if it were cut to 32
    // bits.
    for (const TreeItem bad : {a + 1, TreeItem{1} << 40}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(tree.InsertItem("x", bad), kTreeRoot);
        EXPECT_EQ(tree.GetChildItem(bad), kTreeRoot);
        EXPECT_EQ(tree.GetNextSiblingItem(bad), kTreeRoot);
        EXPECT_EQ(tree.GetItemText(bad), "");
        EXPECT_EQ(tree.childCount(bad), 0u);
        EXPECT_EQ(tree.parent(bad), kTreeRoot);
        tree.SortChildren(bad);
    }
    // The refused inserts must not have added an item.
    EXPECT_EQ(tree.itemCount(), 1u);
}

TEST(EntityTree, KeepsEveryTextExactlyAcrossItsStorageBlocks) {
    EntityTree tree;
    std::vector<std::pair<TreeItem, std::string>> items;
    // Enough text for several blocks, in lengths that do not divide them evenly.
    for (int i = 0; i < 3000; ++i) {
        std::string text(static_cast<std::size_t>(i % 2048), static_cast<char>('a' + i % 26));
        text += "\xC3\xA9" + std::to_string(i);
        items.emplace_back(tree.InsertItem(text, kTreeRoot), text);
    }
    items.emplace_back(tree.InsertItem("", kTreeRoot), "");
    // Texts are read back after all the inserts, so one damaged by later growth of the storage
    // would show.
    for (const auto& [item, text] : items) {
        ASSERT_EQ(tree.text(item), text);
    }
    const TreeItem huge = tree.InsertItem(std::string(70000, 'h'), kTreeRoot);
    // A text is cut at 65535 bytes, the largest 16-bit number; the last 4465 bytes are dropped.
    EXPECT_EQ(tree.text(huge), std::string(65535, 'h'));

    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetRootItem(), kTreeRoot);
    EXPECT_EQ(tree.itemCount(), 0u);
    // The tree must be usable again after it was emptied.
    EXPECT_EQ(tree.text(tree.InsertItem("new", kTreeRoot)), "new");
}

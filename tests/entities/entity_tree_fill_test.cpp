#include "entities/entity_tree_fill.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "entities/entity_tree.h"
#include "entities/entity_tree_text.h"
#include "tests/support/temp_dir.h"

using namespace vantor::entities;
using namespace std::string_literals;
using vantor::test::TempDir;
using vantor::test::writeFile;

namespace {

// Prints an item, then its children, then its next sibling. kTreeRoot doubles as the "no item"
// answer, so it ends the sibling chain, and for an item without children it ends the recursion at
// once.
void dumpChildren(const EntityTreeControl& tree, TreeItem first, int depth, std::string& out) {
    for (TreeItem item = first; item != kTreeRoot; item = tree.GetNextSiblingItem(item)) {
        out += std::string(2 * depth, ' ') + tree.GetItemText(item) + "\n";
        dumpChildren(tree, tree.GetChildItem(item), depth + 1, out);
    }
}

// The tree as the tool prints it: one item a line, two spaces of indent per level.
std::string dump(const EntityTreeControl& tree) {
    std::string out;
    dumpChildren(tree, tree.GetRootItem(), 0, out);
    return out;
}

// The window's tree; the tool's text of the same file, built without a tree, must equal it.
// stoppedAt, when given, receives the line where the grammar stopped the reading.
std::string treeOf(const std::string& text, std::int64_t* stoppedAt = nullptr) {
    TempDir dir;
    writeFile(dir.file("entities.txt"), text);
    EntityTree tree;
    const TreeFillResult filled = FillEntityTree(dir.file("entities.txt"), tree);
    EXPECT_TRUE(filled.readable());
    std::string rendered;
    const TreeFillResult one = RenderEntityTree(dir.file("entities.txt"),
                                                [&](std::string_view part) { rendered += part; });
    EXPECT_TRUE(one.readable());
    EXPECT_EQ(rendered, dump(tree));
    // Read in parts of some bytes each, as a large text is, the text is the same, and the line
    // that stopped it is numbered in the whole text.
    std::string inParts;
    const TreeFillResult parts = RenderEntityTree(
        dir.file("entities.txt"), [&](std::string_view part) { inParts += part; }, 64);
    EXPECT_TRUE(parts.readable());
    EXPECT_EQ(inParts, rendered);
    EXPECT_EQ(filled.stoppedAtLine, one.stoppedAtLine);
    EXPECT_EQ(parts.stoppedAtLine, one.stoppedAtLine);
    if (stoppedAt != nullptr) {
        *stoppedAt = one.stoppedAtLine;
    }
    return dump(tree);
}

}  // namespace

TEST(FillEntityTree, GroupsEntitiesUnderSortedClassnamesInFileOrder) {
    // The light entities are second and third in the file but come first here, because labels are
    // sorted. Numbers start again at 1 under each label. Keys are lowered and sorted too: "Light"
    // turns into light and moves ahead of origin, though it was read after it.
    EXPECT_EQ(treeOf("{\n\"classname\" \"worldspawn\"\n\"wad\" \"base.wad\"\n}\n"
                     "{\n\"origin\" \"64 128 0\"\n\"classname\" \"light\"\n\"Light\" \"300\"\n}\n"
                     "{\n\"classname\" \"light\"\n}\n"),
              "classname = light\n"
              "  1\n"
              "    light = 300\n"
              "    origin = 64 128 0\n"
              "  2\n"
              "classname = worldspawn\n"
              "  1\n"
              "    wad = base.wad\n");
}

TEST(FillEntityTree, LabelsAndPropertiesFollowTheClassnameLines) {
    struct Case {
        std::string name;
        std::string text;
        std::string tree;
    };
    // The first line holding the word classname becomes the label and is left out of the
    // properties, even when the word is the value, as in target = classname. A later classname
    // line is dropped. Without such a line the label is empty, and an entity with no lines adds
    // nothing to the tree. Lowering touches ASCII letters alone: the two bytes C3 89 pass
    // unchanged.
    const Case cases[] = {
        {"key spelled with a capital", "{\n\"Classname\" \"Light\"\n\"Origin\" \"1 2 3\"\n}\n",
         "classname = light\n  1\n    origin = 1 2 3\n"},
        {"no classname line", "{\n\"b\" \"2\"\n\"a\" \"\"\n}\n", "\n  1\n    a = \n    b = 2\n"},
        {"two classname lines", "{\n\"classname\" \"a\"\n\"x\" \"1\"\n\"classname\" \"b\"\n}\n",
         "classname = a\n  1\n    x = 1\n"},
        {"value that is the word classname", "{\n\"target\" \"classname\"\n}\n",
         "target = classname\n  1\n"},
        {"nothing between the braces", "{\n}\n{\n\"classname\" \"a\"\n}\n", "classname = a\n  1\n"},
        {"bytes above 127 stay", "{\n\"classname\" \"L\xC3\x89ON\"\n}\n",
         "classname = l\xC3\x89on\n  1\n"},
        {"CR LF line ends and no final line feed",
         "{\r\n\"classname\" \"a\"\r\n}\r\n{\r\n\"classname\" \"a\"\r\n}",
         "classname = a\n  1\n  2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(treeOf(c.text), c.tree);
    }
}

TEST(FillEntityTree, NumbersEntitiesInFileOrderWithoutSortingThem) {
    std::string text;
    // Eleven entities are enough to tell the orders apart: sorted as text, 10 and 11 would stand
    // before 2.
    for (int i = 1; i <= 11; ++i) {
        text += "{\n\"classname\" \"a\"\n\"n\" \"" + std::to_string(i) + "\"\n}\n";
    }
    std::string expected = "classname = a\n";
    for (int i = 1; i <= 11; ++i) {
        expected += "  " + std::to_string(i) + "\n    n = " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(treeOf(text), expected);
}

TEST(FillEntityTree, StopsWhereTheValidatorWouldFailAndSaysAtWhichLine) {
    const std::string a = "{\n\"classname\" \"a\"\n}\n";
    struct Case {
        std::string name;
        std::string text;
        std::string tree;
        std::int64_t stoppedAt;
    };
    const Case cases[] = {
        {"first line not a brace", " {\n\"classname\" \"a\"\n}\n", "", 1},
        {"bad line inside an entity", a + "{\n\"classname\" \"b\"\n\"x\"\t\"1\"\n}\n" + a,
         "classname = a\n  1\n", 6},
        {"zero byte cuts a line inside an entity", a + "{\n\"x\0y\" \"1\"\n}\n"s + a,
         "classname = a\n  1\n", 5},
        {"ends inside an entity", a + "{\n\"classname\" \"b\"\n", "classname = a\n  1\n", 0},
        {"empty line between entities", a + "\n" + a, "classname = a\n  1\n", 4},
        {"last line only a NUL", a + "\0"s, "classname = a\n  1\n", 0},
        {"only NUL bytes", std::string(3000, '\0'), "", 1},
        {"line longer than one read", "{\n\"m\" \"" + std::string(3000, 'm') + "\"\n}\n", "", 2},
        {"one line of ten megabytes", std::string(10 << 20, '{'), "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t stoppedAt = -1;
        EXPECT_EQ(treeOf(c.text, &stoppedAt), c.tree);
        EXPECT_EQ(stoppedAt, c.stoppedAt);
    }
}

TEST(FillEntityTree, AFileThatCannotBeOpenedLeavesAnEmptyTree) {
    TempDir dir;
    // The second path is a directory, which must be reported as not opened, with EISDIR.
    const std::pair<std::string, int> cases[] = {{dir.file("missing.txt"), ENOENT},
                                                 {dir.path(), EISDIR}};
    for (const auto& [path, code] : cases) {
        SCOPED_TRACE(path);
        EntityTree tree;
        // An item put in beforehand shows that the tree is emptied even when the file cannot be
        // opened.
        tree.InsertItem("from before", kTreeRoot);
        const TreeFillResult result = FillEntityTree(path, tree);
        EXPECT_FALSE(result.opened);
        EXPECT_EQ(result.readError.code, code);
        EXPECT_EQ(tree.GetRootItem(), kTreeRoot);
    }
}

TEST(RenderEntityTree, ATextReadInPartsNumbersEachClassnamesEntitiesOnAcrossTheParts) {
    // Classnames that come back in every part and some in one part only, a zero byte read past,
    // and a fault that ends the tree in the middle.
    std::string text;
    // Every third entity is a light, which makes 100 lights and 200 doors. The shortest entity
    // takes 31 bytes, so a part of 64 bytes covers about two of them and both labels have to be
    // carried through many parts.
    for (int i = 0; i < 300; ++i) {
        text += "{\n\"classname\" \"" + std::string(i % 3 == 0 ? "light" : "door") + "\"\n" +
                (i % 97 == 0 ? "\"only\" \"" + std::to_string(i) + "\"\n" : "") +
                (i == 150 ? "\"a\" \"b\"\0junk\n"s : "") + "\"n\" \"" + std::to_string(i) +
                "\"\n}\n";
    }
    const std::string whole = treeOf(text);
    // Number 100 appears only if counting goes on from part to part; a count restarted in each
    // part would stay far below it.
    EXPECT_NE(whole.find("\n  100\n"), std::string::npos);
    // The search finds the start of an entity, since no key or value here holds a brace. The line
    // put in before it begins with a space, is not a plain { and ends the tree there, so the
    // entities of the second half are missing from the result.
    const std::size_t middle = text.find("{\n", text.size() / 2);
    const std::string stopped = treeOf(text.substr(0, middle) + " {\n" + text.substr(middle));
    EXPECT_LT(stopped.size(), whole.size());
}

TEST(RenderEntityTree, LabelsThatAgreeInTheirFirstBytesSortByAllOfThem) {
    // Classnames longer than the labels' sort keys that differ only past them, one the prefix of
    // another, a byte above 0x7F, and an entity without one, met in an order unlike the sorted
    // one and spread over the parts, some in a late part only.
    const std::string common = "weapon_very_long_shared_name_";
    const std::string names[] = {common + "b",        common, common + "a", common + "ab",
                                 "\xC3\xA9t\xC3\xA9", "a",    common + "b"};
    std::string text;
    for (int i = 0; i < 60; ++i) {
        // Steps of 5 through 7 names visit them all before one repeats, and i / 20 shifts the
        // cycle by one at entities 20 and 40. Entities 4, 15, 26 and so on get no classname line.
        const std::string& name = names[(i * 5 + i / 20) % std::size(names)];
        text += "{\n" + (i % 11 == 4 ? ""s : "\"classname\" \"" + name + "\"\n") + "\"n\" \"" +
                std::to_string(i) + "\"\n}\n";
    }
    const std::string tree = treeOf(text);
    const std::size_t a = tree.find("classname = " + common + "a\n");
    const std::size_t ab = tree.find("classname = " + common + "ab\n");
    // The line feed in the pattern keeps the bare name from matching the longer names that begin
    // with it.
    const std::size_t bare = tree.find("classname = " + common + "\n");
    ASSERT_NE(a, std::string::npos);
    // A missing bare label would give npos, the largest size, and fail here as well.
    EXPECT_LT(bare, a);
    EXPECT_LT(a, ab);
}

TEST(EntityItemTexts, AnEntityLargerThanTheReadingsBlocksKeepsEveryLine) {
    // Some megabytes of lines, so that their texts fill several blocks, a second classname line
    // that is not one of the lines, and lines after it.
    std::string text = "{\n\"classname\" \"worldspawn\"\n";
    std::vector<std::string> expected;
    for (int i = 0; i < 120000; ++i) {
        const std::string value =
            std::string(static_cast<std::size_t>(i % 90), 'v') + std::to_string(i);
        text += "\"key" + std::to_string(i) + "\" \"" + value + "\"\n";
        // Lines are expected in the order read, not sorted as in the tree: key2 comes before
        // key10.
        expected.push_back("key" + std::to_string(i) + " = " + value);
        // The capitals show that the key is matched without regard to case. The label must stay
        // worldspawn, and the 29999 lines that follow must still arrive.
        if (i == 90000) {
            text += "\"CLASSNAME\" \"light\"\n";
        }
    }
    text += "}\n";
    std::string label;
    std::vector<std::string> lines;
    ASSERT_TRUE(EntityItemTexts(text, label, lines));
    EXPECT_EQ(label, "classname = worldspawn");
    // Comparing to a bool keeps a failure from printing the contents of both vectors.
    EXPECT_TRUE(lines == expected);
}

TEST(RenderEntityTree, ManyBatchesAndAnEntityLargerThanABatchKeepFileOrderWithinEachClassname) {
    // Some megabytes of entities of a few classnames taking turns, with one entity of many pairs
    // amid its classname's others: the tool's text must still equal the window's tree.
    std::string text;
    for (int i = 0; i < 12000; ++i) {
        text += "{\n\"classname\" \"" +
                std::string(i % 5 == 0 ? "light"
                            : i % 2    ? "door"
                                       : "info") +
                "\"\n\"n\" \"" + std::to_string(i) + "\"\n\"origin\" \"0 0 " +
                std::to_string(i % 7) + "\"\n}\n";
        if (i == 6000) {
            text += "{\n\"classname\" \"door\"\n";
            for (int pair = 0; pair < 30000; ++pair) {
                text += "\"key" + std::to_string(pair) + "\" \"value\"\n";
            }
            text += "}\n";
        }
    }
    const std::string tree = treeOf(text);
    EXPECT_NE(tree.find("    key29999 = value\n"), std::string::npos);
}

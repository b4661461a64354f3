/*
 * Checks editing of an entity text from the single pair up to the saved file. EntityEdits is built
 * from a text that was read, takes changes as whole lists of pairs or as inserted and removed
 * slots, and gives the text back with untouched entities byte for byte as they were.
 * SaveEntityFile then writes such a text only if the file still matches the stamp taken earlier,
 * unless told to overwrite. The last test replaces one entity's lines in the EntityTree and checks
 * its neighbors.
 */
#include "entities/entity_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "entities/entity_save.h"
#include "entities/entity_tree.h"
#include "fileio/byte_source.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using entities::EntityEdits;
using entities::Pair;
using entities::PairRefusal;

using namespace std::string_literals;

namespace {

EntityEdits editsOf(const std::string& bytes) {
    entities::EntityText text;
    entities::EntityTextError error;
    fileio::MemorySource source(bytes);
    // ASSERT_TRUE can't be used in a function that returns a value, so a failed read is recorded
    // here and the test goes on with whatever was read.
    EXPECT_TRUE(entities::readEntityText(source, bytes.size(), text, error)) << error.message;
    return EntityEdits(std::move(text));
}

// Spacing and a tab that a rewrite of the entity would lose.
const std::string kExport =
    "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n"
    "{ \r\n\"origin\" \"0 0 8\"\t\r\n\"classname\" \"light\"\r\n}\r\n"
    "{\r\n\"classname\" \"info_null\"\r\n}\r\n\0"s;

}  // namespace

TEST(EntityEditsTest, RefusesWhatTheGrammarCannotHold) {
    // The length limit applies to key and value together: "message" has 7 characters, so 2034 more
    // make 2041 and pass, while 2035 make 2042 and are too long. The value with a zero byte needs
    // its length given, or it would end after "a".
    const struct {
        std::string key;
        std::string value;
        PairRefusal refusal;
    } cases[] = {
        {"origin", "0 0 8", PairRefusal::None},
        {"message", "", PairRefusal::None},
        {"", "light", PairRefusal::EmptyKey},
        {"mes\"sage", "hi", PairRefusal::DoubleQuote},
        {"message", "say \"hi\"", PairRefusal::DoubleQuote},
        {"message", "two\nlines", PairRefusal::LineFeed},
        {"message", "two\rlines", PairRefusal::CarriageReturn},
        {"mes\rsage", "x", PairRefusal::CarriageReturn},
        {"message", std::string("a\0b", 3), PairRefusal::ZeroByte},
        {"message", std::string(2041 - 7, 'x'), PairRefusal::None},
        {"message", std::string(2041 - 6, 'x'), PairRefusal::TooLong},
    };
    for (const auto& c : cases) {
        // Only the start of the value goes into the trace, as two of them are over 2000 characters
        // long.
        SCOPED_TRACE(c.key + " / " + c.value.substr(0, 20));
        EXPECT_EQ(entities::refusalOfPair(c.key, c.value), c.refusal);
        // A refusal has a text to show, and None has an empty one.
        EXPECT_EQ(entities::refusalText(c.refusal).empty(), c.refusal == PairRefusal::None);
    }
    EntityEdits edits = editsOf(kExport);
    std::size_t refused = 0;
    // The list is taken as a whole or not at all. The origin at index 0 is fine, but the quote at
    // index 1 refuses both, and the index of the bad pair is handed back.
    EXPECT_EQ(edits.setPairs(1, {{"origin", "1 2 3"}, {"message", "a\"b"}}, &refused),
              PairRefusal::DoubleQuote);
    EXPECT_EQ(refused, 1u);
    EXPECT_FALSE(edits.changed(1));
    EXPECT_EQ(edits.text(), kExport);
}

TEST(EntityEditsTest, WritesOnlyTheEditedEntityAnewAndTakingTheEditBackRestoresItsBytes) {
    EntityEdits edits = editsOf(kExport);
    EXPECT_EQ(edits.text(), kExport);
    // The pairs hold keys and values but no spacing, so the original bytes can't be rebuilt from
    // them alone.
    const std::vector<Pair> before = edits.copyPairsOf(1);
    ASSERT_EQ(edits.setPairs(1, {{"origin", "64 128 0"}, {"classname", "light"}}),
              PairRefusal::None);
    // The edited entity loses the space after "{" and the tab after the origin, and its lines end
    // in "\r\n" like the rest of the file. The zero byte is added as a string of its own because a
    // plain literal would end there.
    EXPECT_EQ(edits.text(),
              "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n"
              "{\r\n\"origin\" \"64 128 0\"\r\n\"classname\" \"light\"\r\n}\r\n"
              "{\r\n\"classname\" \"info_null\"\r\n}\r\n" +
                  std::string(1, '\0'));
    // Keys are found whatever their case.
    EXPECT_EQ(edits.valueOf(1, "ORIGIN"), "64 128 0");
    ASSERT_EQ(edits.setPairs(1, before), PairRefusal::None);
    // An entity counts as changed by comparison with the pairs it was read with, not because it
    // was once set. With equal pairs its original bytes return, tab included.
    EXPECT_FALSE(edits.changed(1));
    EXPECT_EQ(edits.text(), kExport);
}

TEST(EntityEditsTest, AddedAndRemovedEntitiesKeepTheOthersBytesAndTheLineEnd) {
    // Line feeds only, and a last "}" without a line end.
    const std::string text = "{\n\"classname\" \"worldspawn\"\n}\n{\n\"a\" \"b\"  \n}";
    EntityEdits edits = editsOf(text);
    EXPECT_EQ(edits.lineEnd(), "\n");
    edits.insertEntity(edits.size(), EntityEdits::newEntity({{"classname", "light"}}));
    // The last "}" had no line end, so one is put in before the new entity.
    EXPECT_EQ(edits.text(), text + "\n{\n\"classname\" \"light\"\n}\n");
    EXPECT_EQ(edits.firstLines(), (std::vector<std::int64_t>{1, 4, 7}));
    // The removed slot carries the entity's original bytes with it, which is why putting it back
    // also restores the two spaces after "b".
    EntityEdits::Slot removed = edits.removeEntity(1);
    EXPECT_EQ(edits.text(), "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"light\"\n}\n");
    edits.insertEntity(1, std::move(removed));
    EXPECT_EQ(edits.text(), text + "\n{\n\"classname\" \"light\"\n}\n");

    // An entity added to an export goes before its zero byte.
    EntityEdits exported = editsOf(kExport);
    exported.insertEntity(exported.size(), EntityEdits::newEntity({{"classname", "light"}}));
    EXPECT_EQ(exported.text(), kExport.substr(0, kExport.size() - 1) +
                                   "{\r\n\"classname\" \"light\"\r\n}\r\n" + std::string(1, '\0'));
}

TEST(EntityEditsTest, SavesOnlyWhileTheFileIsTheOneRead) {
    test::TempDir dir;
    const std::string path = dir.file("entities.txt");
    test::writeFile(path, kExport);
    const auto stamp = fileio::stampOf(path);
    ASSERT_TRUE(stamp);

    const auto saved = entities::SaveEntityFile(path, "{\r\n}\r\n", stamp, false);
    ASSERT_EQ(saved.outcome, entities::SaveEntitiesResult::Outcome::Saved)
        << entities::saveEntitiesText(saved, path);
    EXPECT_EQ(test::readFile(path), "{\r\n}\r\n");
    ASSERT_TRUE(saved.stamp);

    // Another program writes the file: the old stamp no longer holds, unless told to overwrite.
    test::writeFile(path, "theirs");
    const auto refused = entities::SaveEntityFile(path, "mine", saved.stamp, false);
    EXPECT_EQ(refused.outcome, entities::SaveEntitiesResult::Outcome::Changed);
    EXPECT_EQ(test::readFile(path), "theirs");
    EXPECT_NE(entities::saveEntitiesText(refused, path).find(path), std::string::npos);
    // The stamp is still the outdated one; only the last argument makes this save go through.
    const auto overwritten = entities::SaveEntityFile(path, "mine", saved.stamp, true);
    EXPECT_EQ(overwritten.outcome, entities::SaveEntitiesResult::Outcome::Saved);
    EXPECT_EQ(test::readFile(path), "mine");
    // None of the saves, the refused one included, leaves another file in the folder.
    EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{"entities.txt"});
}

TEST(EntityEditsTest, AnEntitysLinesReplacedInTheTreeReadBackInOrderWithTheOthersUnmoved) {
    entities::EntityTree tree;
    const auto light = tree.InsertItem("classname = light", entities::kTreeRoot);
    const auto first = tree.InsertItem("1", light);
    const auto second = tree.InsertItem("2", light);
    tree.InsertItem("origin = 0 0 0", first);
    tree.InsertItem("light = 300", first);
    tree.InsertItem("style = 1", second);
    ASSERT_EQ(tree.childCount(first), 2u);  // the index is built
    // Reads the children by row and checks on the way that each item leads back to its parent and
    // its row, so wrong links show up even where the texts are right.
    const auto texts = [&](entities::TreeItem parent) {
        std::vector<std::string> out;
        for (std::size_t row = 0; row < tree.childCount(parent); ++row) {
            out.emplace_back(tree.text(tree.child(parent, row)));
            EXPECT_EQ(tree.parent(tree.child(parent, row)), parent);
            EXPECT_EQ(tree.row(tree.child(parent, row)), row);
        }
        return out;
    };
    // As many lines as before, then more, then fewer.
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{"origin = 8 8 8", "_color = 1 0 0"},
          std::vector<std::string>{"b = 2", "c = 3", "a = 1"}, std::vector<std::string>{}}) {
        ASSERT_TRUE(tree.ReplaceChildren(first, lines));
        // The lines are passed unsorted, and the tree gives them back in sorted order.
        std::vector<std::string> sorted = lines;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(texts(first), sorted);
        EXPECT_EQ(texts(second), std::vector<std::string>{"style = 1"});
        EXPECT_EQ(texts(light), (std::vector<std::string>{"1", "2"}));
    }
}

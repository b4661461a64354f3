/*
 * Feeds literal byte strings through an in-memory source into entities::readEntityText and checks
 * what the filled EntityText gives back: the whole text, its entities and the tail left after the
 * last closed one. An entity is handed back to the EntityText it came from to get its bytes, pairs
 * or values. A text that is refused must fill EntityTextError instead. For grammar faults the
 * expected line and message come from running entities::VerifyEntityText over the same bytes,
 * which holds the two readers to one answer.
 */
#include "entities/entity_model.h"

#include <gtest/gtest.h>

#include <string>

#include "entities/verify_entity_file.h"
#include "fileio/byte_source.h"

using namespace vantor;
using entities::EntityText;
using entities::EntityTextError;
using entities::KeyValue;

namespace {

// The size passed on is the exact byte count, so zero bytes inside the string are part of the
// input.
bool read(const std::string& bytes, EntityText& text, EntityTextError& error) {
    fileio::MemorySource source(bytes);
    return entities::readEntityText(source, bytes.size(), text, error);
}

}  // namespace

TEST(EntityModelTest, SplitsEntitiesAndKeepsTheBytesEachWasReadAs) {
    const std::string bytes =
        "{  \r\n\"classname\" \"worldspawn\"\r\n}\r\n"
        "{\r\n\"origin\" \"0 0 8\"\t\r\n\"classname\" \"light\"\r\n}\r\n";
    EntityText text;
    EntityTextError error;
    ASSERT_TRUE(read(bytes, text, error)) << error.message;
    EXPECT_EQ(text.text(), bytes);
    ASSERT_EQ(text.entities().size(), 2u);
    // The entity's bytes run through the line end after its }, and the two spaces after the {
    // stay.
    EXPECT_EQ(text.bytesOf(text.entities()[0]), "{  \r\n\"classname\" \"worldspawn\"\r\n}\r\n");
    EXPECT_EQ(text.pairsOf(text.entities()[1]),
              (std::vector<KeyValue>{{"origin", "0 0 8"}, {"classname", "light"}}));
    // Lookup ignores case: ClassName finds the key classname.
    EXPECT_EQ(text.valueOf(text.entities()[1], "ClassName"), "light");
    EXPECT_EQ(text.tail(), "");
}

TEST(EntityModelTest, KeepsTheBytesAsTheyStandWhateverTheLineEnds) {
    for (const std::string raw :
         {"{\n\"a\" \"b\"\n}", "{\r\n\"a\" \"b\"\r\n}", "{\n\"a\" \"b\"\r\r\n}\r"}) {
        SCOPED_TRACE(raw);
        EntityText text;
        EntityTextError error;
        ASSERT_TRUE(read(raw, text, error));
        EXPECT_EQ(text.text(), raw);
        ASSERT_EQ(text.entities().size(), 1u);
    }
}

TEST(EntityModelTest, KeyAndValueLieBetweenTheOuterQuotesWhateverSeparatesThem) {
    // A key of one space holds the quote, space, quote the check asks for.
    EntityText text;
    EntityTextError error;
    // Both lines hold four quotes. The first gives a space as key, x as separator and v as value;
    // the second gives an empty key and an empty value, which are accepted.
    ASSERT_TRUE(read("{\n\" \"x\"v\"\n\"\" \"\"\n}\n", text, error)) << error.message;
    EXPECT_EQ(text.pairsOf(text.entities()[0]), (std::vector<KeyValue>{{" ", "v"}, {"", ""}}));
}

TEST(EntityModelTest, AnUnfinishedEntityAndTheExportsZeroByteAreTheTail) {
    EntityText text;
    EntityTextError error;
    // The length is spelled out because a string built from the literal alone would end at the
    // zero byte. Of the 15 bytes the closed entity takes 4, which leaves 11 for the tail.
    ASSERT_TRUE(read(std::string("{\n}\n{\n\"a\" \"b\"\n\0", 15), text, error));
    EXPECT_EQ(text.entities().size(), 1u);
    EXPECT_EQ(text.tail(), std::string("{\n\"a\" \"b\"\n\0", 11));

    // The same text object is filled again, so a read must replace what the one before left in it.
    ASSERT_TRUE(read(std::string("{\n}\n\0", 5), text, error));
    EXPECT_EQ(text.tail(), std::string("\0", 1));

    // A last line that holds a zero byte ends at it: the entity ends before the zero, which is
    // the tail, and nothing after it is text.
    ASSERT_TRUE(read(std::string("{\n}\0junk", 8), text, error));
    ASSERT_EQ(text.entities().size(), 1u);
    EXPECT_EQ(text.bytesOf(text.entities()[0]), "{\n}");
    EXPECT_EQ(text.tail(), std::string("\0", 1));
    EXPECT_EQ(text.text(), std::string("{\n}\0", 4));
}

TEST(EntityModelTest, AZeroByteBeforeTheLastLineIsNoEntityText) {
    EntityText text;
    EntityTextError error;
    EXPECT_FALSE(read(std::string("{\n\"a\" \"b\0\"\n}\n", 13), text, error));
    EXPECT_EQ(error.kind, EntityTextError::Kind::ZeroByte);
    EXPECT_EQ(error.line, 2);
}

TEST(EntityModelTest, RefusesWhatTheCheckRefusesAtTheSameLineWithItsMessage) {
    // A line with this value is well formed except for its length.
    const std::string longValue(2100, 'x');
    const std::string cases[] = {
        "\n{\n}\n",          "{\n}\n}\n",
        " {\n}\n",           "{\n{\n}\n",
        "{\n\n}\n",          "{\n\"a\"  \"b\"\n}\n",
        "{\n\"a\" \"b\n}\n", "{\n\"a\" \"b\"c\"\n}\n",
        "{\n\" \"\n}\n",     "{\n\"a\" \"" + longValue + "\"\n}\n",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 40));
        EntityText text;
        EntityTextError error;
        ASSERT_FALSE(read(bytes, text, error));
        fileio::MemorySource source(bytes);
        const entities::VerifyResult check = entities::VerifyEntityText(source);
        ASSERT_TRUE(check.hasError);
        EXPECT_EQ(error.kind, EntityTextError::Kind::Grammar);
        // The check stops at the line it refuses, so its line count is the number of that line.
        EXPECT_EQ(error.line, check.lineCount);
        EXPECT_EQ(error.lineText, check.errorLine);
        EXPECT_EQ(error.message, check.errorMessage);
    }
}

TEST(EntityModelTest, ATextTooLargeToHoldIsRefusedBeforeItIsRead) {
    // The size expected is what decides: nothing is read or taken for a text that cannot fit.
    fileio::MemorySource source("{\n}\n");
    EntityText text;
    EntityTextError error;
    // The shift is done in std::size_t: 5 << 30 is 5368709120, which a 32-bit int cannot hold.
    EXPECT_FALSE(entities::readEntityText(source, std::size_t{5} << 30, text, error));
    EXPECT_EQ(error.kind, EntityTextError::Kind::TooLarge);
    EXPECT_FALSE(source.exhausted());
}

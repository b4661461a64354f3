/*
 * Turns the bytes of an entity text file into the text to be stored, in two passes over the same
 * bytes: one measures the length, the other hands the text to a writer. The text ends at the first
 * zero byte, CR LF becomes a line feed, a lone CR stays, and the line feeds at the end become
 * exactly one. The second pass needs the length of the first and reports a change if the bytes no
 * longer give it. The tests place these spots on block edges and feed the bytes from memory, in
 * pieces and from a file.
 */
#include "bsp/new_entity_text.h"

#include <gtest/gtest.h>

#include "bsp/text_blocks.h"
#include "fileio/binary_file.h"
#include "tests/support/temp_dir.h"

using namespace vantor;

namespace {

constexpr std::size_t kBlock = bsp::kTextBlockSize;

struct Written {
    bsp::EntityTextLoad load = bsp::EntityTextLoad::ReadFailed;
    std::int64_t length = 0;
    std::string text;
};

// Measures the text, then writes it as measured.
Written measureAndWrite(const bsp::EntityTextBytes& bytes) {
    Written result;
    fileio::IoError error;
    result.load = bsp::measureNewEntityText(bytes, std::int64_t{1} << 40, result.length, error);
    if (result.load != bsp::EntityTextLoad::Loaded) {
        return result;
    }
    result.load = bsp::writeNewEntityText(
        bytes, result.length,
        [&](const char* piece, std::size_t size) {
            // Appends without a lock and without a position, so it relies on the pieces coming one
            // at a time and in the order of the text, however the blocks are read.
            result.text.append(piece, size);
            return true;
        },
        error);
    return result;
}

std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

class NewEntityTextTest : public test::ProcessStateTest {};

}  // namespace

// The text is read a block at a time on several threads: a CR LF pair, a zero byte or the final
// line feeds may fall on any block's edge.
TEST_F(NewEntityTextTest, BlockEdgesChangeNothing) {
    // One byte short of a block, so the next byte is the block's last: in the first case the CR
    // ends one block and the LF opens the next. Two fillers, a brace and a line feed fill exactly
    // two blocks, which puts the zero byte at the start of the third.
    const std::string filler(kBlock - 1, 'a');
    struct Case {
        const char* name;
        std::string file;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"a CR LF pair across two blocks", filler + "\r\nb", filler + "\nb\n"},
        {"a CR at a block's end before another byte", filler + "\rb", filler + "\rb\n"},
        {"a CR LF pair ending the block", filler.substr(1) + "\r\nb", filler.substr(1) + "\nb\n"},
        {"a zero byte in a later block", filler + filler + std::string("}\n\0junk\r\n", 9),
         filler + filler + "}\n"},
        {"a zero byte right after a CR at a block's end", filler + std::string("\r\0\n", 3),
         filler + "\r\n"},
        {"line feeds filling whole blocks at the end", "}" + std::string(3 * kBlock, '\n'), "}\n"},
        {"CR LF pairs filling whole blocks at the end", "}" + repeat("\r\n", kBlock), "}\n"},
        {"line feeds inside are kept", "{" + std::string(2 * kBlock, '\n') + "}",
         "{" + std::string(2 * kBlock, '\n') + "}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Written fromMemory = measureAndWrite(bsp::EntityTextBytes({c.file}));
        ASSERT_EQ(fromMemory.load, bsp::EntityTextLoad::Loaded);
        EXPECT_EQ(fromMemory.length, static_cast<std::int64_t>(c.text.size()));
        EXPECT_TRUE(fromMemory.text == c.text);
        // In pieces that end anywhere, even inside a CR LF pair at a block's edge, and empty.
        const std::string_view whole = c.file;
        // In the first case this cut falls between CR and LF. The minimum keeps it inside the
        // text, as substr throws for a start past the end.
        const std::size_t cut = std::min(whole.size(), kBlock);
        const Written fromPieces =
            measureAndWrite(bsp::EntityTextBytes({whole.substr(0, 1), whole.substr(1, cut - 1),
                                                  whole.substr(cut, 0), whole.substr(cut)}));
        ASSERT_EQ(fromPieces.load, bsp::EntityTextLoad::Loaded);
        EXPECT_TRUE(fromPieces.text == c.text);

        test::writeFile("text.txt", c.file);
        auto file = fileio::InputFile::open("text.txt");
        ASSERT_TRUE(file);
        const Written fromFile = measureAndWrite(bsp::EntityTextBytes(*file));
        ASSERT_EQ(fromFile.load, bsp::EntityTextLoad::Loaded);
        EXPECT_TRUE(fromFile.text == c.text);
    }
}

// The file is 2 * kBlock + 3 bytes long, but only 4 remain once the line feeds at its end are
// reduced to one. A limit of 4 is met exactly and passes, and 3 is one too few.
TEST_F(NewEntityTextTest, ATextLongerThanTheLimitIsRefusedOnlyForWhatStaysOfIt) {
    const std::string text = "{\n}" + std::string(2 * kBlock, '\n');
    const bsp::EntityTextBytes bytes({text});
    std::int64_t length = 0;
    fileio::IoError error;
    EXPECT_EQ(bsp::measureNewEntityText(bytes, 4, length, error), bsp::EntityTextLoad::Loaded);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(bsp::measureNewEntityText(bytes, 3, length, error), bsp::EntityTextLoad::TooLarge);
}

// Between the measuring and the writing another program may change the file: no more than the
// measured length is ever handed on, and a text of another length is said to have changed.
TEST_F(NewEntityTextTest, BytesThatNoLongerMakeTheMeasuredLengthAreChanged) {
    const std::string longText = std::string(3 * kBlock, 'x') + "\n";
    // The bytes make 3 * kBlock + 1 characters. The lengths claimed are far too short, one too
    // short and one too long, and each must be noticed.
    for (const std::int64_t length :
         {std::int64_t{2}, std::int64_t{3 * kBlock}, std::int64_t{3 * kBlock + 2}}) {
        SCOPED_TRACE(length);
        const bsp::EntityTextBytes bytes({longText});
        std::int64_t handed = 0;
        fileio::IoError error;
        const auto load = bsp::writeNewEntityText(
            bytes, length,
            [&](const char*, std::size_t size) {
                handed += static_cast<std::int64_t>(size);
                return true;
            },
            error);
        EXPECT_EQ(load, bsp::EntityTextLoad::Changed);
        // Strictly less: even when the text is longer than claimed, the writer does not receive
        // the full length, so a changed text cannot look complete.
        EXPECT_LT(handed, length);
    }
}

TEST_F(NewEntityTextTest, AWriterThatFailsStopsTheReading) {
    const std::string text(8 * kBlock, 'x');
    const bsp::EntityTextBytes bytes({text});
    int calls = 0;
    fileio::IoError error;
    EXPECT_EQ(bsp::writeNewEntityText(
                  bytes, static_cast<std::int64_t>(text.size()) + 1,
                  [&](const char*, std::size_t) { return ++calls < 2; }, error),
              bsp::EntityTextLoad::WriteStopped);
    // The writer accepts the first piece and refuses the second, so a count of 2 proves that no
    // piece follows a refusal.
    EXPECT_EQ(calls, 2);
}

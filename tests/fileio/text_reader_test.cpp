/*
 * Checks that the line reader cuts a file into the same pieces as fgets with a 2048-byte buffer in
 * text mode, wherever the reader's own blocks begin and end. Fixed cases pin down the rules, and
 * random inputs are compared with a plain reference version. The reader is opened on a path or on
 * a byte source, and next() is then called until it returns false, after which failed() tells an
 * error from the end. Further tests change the file between those calls, and the last ones cover
 * refused paths and the trimming of line ends.
 */
#include "fileio/text_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fileio/binary_file.h"
#include "fuzz/reference_entities.h"
#include "tests/support/temp_dir.h"

using namespace std::string_literals;
using vantor::fileio::TextLineReader;
using vantor::test::TempDir;
using vantor::test::writeFile;

namespace {

// Each piece is copied into a string, as the view is set anew by every call of next().
std::vector<std::string> readPieces(const std::string& path) {
    TextLineReader reader;
    std::vector<std::string> pieces;
    if (!reader.open(path)) {
        // An empty list is also the right answer for an empty file, so a failed open has to be
        // reported on its own.
        ADD_FAILURE() << "cannot open " << path;
        return pieces;
    }
    std::string_view text;
    while (reader.next(text)) {
        pieces.emplace_back(text);
    }
    EXPECT_FALSE(reader.failed());
    return pieces;
}

struct Case {
    const char* name;
    std::string raw;
    std::vector<std::string> pieces;
};

}  // namespace

TEST(TextLineReader, ReadsPiecesAsTextModeDoes) {
    // A piece holds at most 2047 characters, counted after CR LF has become LF. So 2047 characters
    // push their line feed into a piece of its own, while 2046 characters with CR LF still fit
    // into one.
    const std::string longLine(2047, 'a');
    // A zero byte ends the text but not the piece: in "ab\0cd\nef" the bytes "cd" are read and
    // dropped, and the next piece is "ef". Zeros alone still make one piece, with empty text.
    const std::vector<Case> cases = {
        {"empty file", "", {}},
        {"no final line feed", "{\n}", {"{\n", "}"}},
        {"CR LF becomes LF", "{\r\n}\r\n", {"{\n", "}\n"}},
        {"lone CR stays", "a\rb\n", {"a\rb\n"}},
        {"CR CR LF keeps one CR", "a\r\r\n", {"a\r\n"}},
        {"CR at the end stays", "}\r", {"}\r"}},
        {"NUL ends the piece's text", std::string("ab\0cd\nef", 8), {"ab", "ef"}},
        {"NUL only", std::string(3, '\0'), {""}},
        {"2047 characters then LF", longLine + "\n", {longLine, "\n"}},
        {"2048 characters", longLine + "b", {longLine, "b"}},
        {"2046 characters then CR LF",
         std::string(2046, 'c') + "\r\n",
         {std::string(2046, 'c') + "\n"}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("in.txt"), c.raw);
        EXPECT_EQ(readPieces(dir.file("in.txt")), c.pieces);
    }
}

TEST(TextLineReader, MatchesOneReadPerLineAcrossBlockBoundaries) {
    // Inputs larger than the reader's block, rich in CR, LF and NUL, so that pairs and long
    // lines fall across block edges.
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\0', '"', ' ', '{'};
    TempDir dir;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::string raw;
        const std::size_t size = (1u << 20) + random() % 5000;
        // Even rounds draw from all eight characters. Odd rounds draw only 'a' and 'b', which
        // gives one line of over 1 MiB that is cut by the length limit alone.
        std::uniform_int_distribution<int> pick(0, round % 2 == 0 ? 7 : 1);
        while (raw.size() < size) {
            if (random() % 997 == 0) {
                // A run of 3000 to 5999 characters is longer than a piece can be, so even the
                // rounds rich in line feeds contain cut lines.
                raw += std::string(3000 + random() % 3000, 'x');
            }
            raw += alphabet[pick(random)];
        }
        writeFile(dir.file("in.txt"), raw);
        EXPECT_EQ(readPieces(dir.file("in.txt")), vantor::fuzz::reference::pieces(raw));
    }
}

// A source that hands out a few bytes at a time, as a slow device or a pipe-like file might.
class TricklingSource final : public vantor::fileio::ByteSource {
public:
    // Only a view is kept, so the caller's bytes must outlive the source.
    explicit TricklingSource(std::string_view bytes) : m_rest(bytes) {}
    std::int64_t read(char* buffer, std::size_t size) override {
        const std::size_t n = std::min({size, m_rest.size(), m_step});
        // The step runs from 1 to 997 and then starts again at 1, since 997 % 997 + 1 is 1. Reads
        // of so many sizes split the pairs and lines at ever different places.
        m_step = m_step % 997 + 1;
        std::copy_n(m_rest.data(), n, buffer);
        m_rest.remove_prefix(n);
        return static_cast<std::int64_t>(n);
    }
    bool exhausted() const override { return m_rest.empty(); }
    const vantor::fileio::IoError& error() const override { return m_error; }

private:
    std::string_view m_rest;
    std::size_t m_step = 1;
    vantor::fileio::IoError m_error;
};

TEST(TextLineReader, GivesTheSamePiecesHoweverTheBytesArrive) {
    std::mt19937 random(11);
    const char alphabet[] = {'a', '"', '\r', '\n', '\0', ' '};
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::string raw;
        while (raw.size() < 20000) {
            // The 2100 characters exceed the 2047 of one piece, so some lines are cut here too.
            raw += random() % 500 == 0 ? std::string(2100, 'x')
                                       : std::string(1, alphabet[random() % 6]);
        }
        TricklingSource source(raw);
        TextLineReader reader;
        reader.open(source);
        std::vector<std::string> pieces;
        std::string again;  // the raw bytes of every piece, one after the other
        std::string_view text;
        while (reader.next(text)) {
            pieces.emplace_back(text);
            reader.appendRawPiece(again);
        }
        EXPECT_EQ(pieces, vantor::fuzz::reference::pieces(raw));
        // The text loses the CR of a CR LF and whatever follows a zero byte; appendRawPiece must
        // give these back, so that joining the raw pieces restores the input byte for byte.
        EXPECT_EQ(again, raw);
    }
}

TEST(TextLineReader, ReadsNoFurtherThanTheSizeTheFileHadWhenItWasOpened) {
    TempDir dir;
    writeFile(dir.file("grows.txt"), "{\n}\n");
    TextLineReader reader;
    ASSERT_TRUE(reader.open(dir.file("grows.txt")));
    // Another program appends while the file is read.
    {
        std::FILE* appender = std::fopen(dir.file("grows.txt").c_str(), "ab");
        ASSERT_NE(appender, nullptr);
        // These 3 MiB of line feeds would add over three million pieces if the reader went on to
        // the new end.
        const std::string more(3 << 20, '\n');
        std::fwrite(more.data(), 1, more.size(), appender);
        // Closing the file flushes the added bytes, so they are on file before the reading starts.
        std::fclose(appender);
    }
    std::vector<std::string> pieces;
    std::string_view text;
    while (reader.next(text)) {
        pieces.emplace_back(text);
    }
    EXPECT_EQ(pieces, (std::vector<std::string>{"{\n", "}\n"}));
    // The end is where the file ended at open(), and the growth does not count as a failure.
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(reader.failed());
}

TEST(TextLineReader, AFileCutShortWhileItIsReadIsAReadErrorNotAShorterText) {
    TempDir dir;
    const std::string path = dir.file("shrinks.txt");
    std::string text;
    // Each round adds 24 bytes, 480,000 in all, and the cut leaves 160,000.
    for (int i = 0; i < 20000; ++i) {
        text += "{\n\"classname\" \"light\"\n}\n";
    }
    writeFile(path, text);
    TextLineReader reader;
    ASSERT_TRUE(reader.open(path));
    std::string_view line;
    // Reading has to be under way before the file is cut.
    ASSERT_TRUE(reader.next(line));
    // Another program cuts the file to a third while it is read.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(text.size() / 3)), 0);
    // next() returns false at an error as well as at the end, so this loop ends either way and
    // only failed() tells which it was.
    while (reader.next(line)) {
    }
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.error().code, vantor::fileio::kShrankWhileRead);
    EXPECT_EQ(reader.error().describe(), path + ": it became shorter while it was read");
}

TEST(TextLineReader, AFileRewrittenAtItsSizeWhileItIsReadIsAReadError) {
    TempDir dir;
    const std::string path = dir.file("rewritten.txt");
    const std::string text(600 * 1024, 'a');
    writeFile(path, text);
    TextLineReader reader;
    ASSERT_TRUE(reader.open(path));
    std::string_view line;
    // The text has no line feed, so this takes just its first 2047 characters and leaves most of
    // the file to be read.
    ASSERT_TRUE(reader.next(line));
    // Written in place at the same size, a second later by the file's clock.
    {
        // The mode "r+b" overwrites in place without cutting the file first, so its size never
        // changes and cannot give the rewrite away.
        std::FILE* writer = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(writer, nullptr);
        const std::string other(text.size(), 'b');
        std::fwrite(other.data(), 1, other.size(), writer);
        std::fclose(writer);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // Both writes may fall within one tick of the file system's clock, so the modification
        // time is moved on by a second to make the change certain to show.
        const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    while (reader.next(line)) {
    }
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.error().code, vantor::fileio::kChangedWhileRead);
}

TEST(TextLineReader, TellsAPieceWithAZeroByteAndTheLastPiece) {
    // The s suffix keeps the zero bytes, which a plain C string would end at. The pieces are
    // "a\n", "\0b\n" and "c\0".
    const std::string raw = "a\n\0b\nc\0"s;
    vantor::fileio::MemorySource source(raw);
    TextLineReader reader;
    reader.open(source);
    std::string_view text;
    std::vector<std::pair<bool, bool>> seen;  // had a zero byte, at the end
    while (reader.next(text)) {
        // Both answers concern the piece just returned, so they have to be asked for before the
        // next call of next().
        seen.emplace_back(reader.pieceHadZero(), reader.atEnd());
    }
    EXPECT_EQ(seen,
              (std::vector<std::pair<bool, bool>>{{false, false}, {true, false}, {true, true}}));
}

TEST(TextLineReader, OpensOnlyRegularFilesAndNeverBlocks) {
    TempDir dir;
    // A plain open of a pipe for reading waits until a writer comes, and none does here; a reader
    // that did so would hang the test.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    for (const std::string& path : {dir.file("missing.txt"), dir.path(), std::string(),
                                    std::string("/dev/zero"), dir.file("pipe")}) {
        SCOPED_TRACE(path);
        TextLineReader reader;
        EXPECT_FALSE(reader.open(path));
        EXPECT_FALSE(reader.openError().describe().empty());
        // InputFile must refuse the same paths. Among them /dev/zero would open without trouble
        // but never come to an end.
        EXPECT_FALSE(vantor::fileio::InputFile::open(path));
    }
}

TEST(TrimTrailingWhitespace, RemovesOnlyTrailingSpaceCharacters) {
    // The codes 8, 14 and 31 lie just outside the whitespace range 9 to 13 and the space at 32, so
    // they must stay. So must 0xA0, which some locales count as a space, and whitespace in front
    // of the text.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"\n", ""},
        {"x\n", "x"},
        {"x \n", "x"},
        {"x\t\r\n", "x"},
        {"x\v\f\n", "x"},
        {" {\t\r\n\v\f ", " {"},
        {"x\n\n", "x"},
        {"x\b\n", "x\b"},
        {"x\x0E\n", "x\x0E"},
        {"x\xA0\n", "x\xA0"},
        {"\x1F\n", "\x1F"},
        {"\n x", "\n x"},
    };
    for (const auto& [text, trimmed] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(vantor::fileio::trimTrailingWhitespace(text), trimmed);
    }
}

/*
 * Tests the line-by-line check of an entity file and the message boxes built from its result. A
 * text is written to a temporary file and read by VerifyEntityFile, which counts entities and
 * lines up to the end or the first failing line. Further cases fix how long lines split into
 * pieces, and that a file checked in parts gives the same result as one read in a single pass.
 * verifyBoxes then turns the result into an entity count box and a success or error box, worded by
 * the command.
 */
#include "entities/verify_entity_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

using namespace vantor::entities;
using namespace std::string_literals;
using vantor::MessageBoxText;
using vantor::MessageIcon;
using vantor::test::TempDir;
using vantor::test::writeFile;

namespace {

const std::string kSingleBrace = "Line should be a single {";
const std::string kStart = "Line should start with a \"";
const std::string kEnd = "Line should end with a \"";
const std::string kZero = "Line should hold no zero byte: a map's entities would end there";

VerifyResult verifyText(const std::string& text) {
    TempDir dir;
    writeFile(dir.file("entities.txt"), text);
    return VerifyEntityFile(dir.file("entities.txt"));
}

// A key/value line of exactly length characters, without its line end.
std::string keyValueLine(std::size_t length) {
    // The key, the space and the three other quotes take 8 characters, so a length of 2046 gives
    // 2038 times v. A length below 8 would wrap around to a huge count.
    return "\"key\" \"" + std::string(length - 8, 'v') + "\"";
}

}  // namespace

TEST(VerifyEntityFile, FollowsTheGrammarLineByLine) {
    struct Case {
        std::string name;
        std::string text;
        // An entity counts once its closing brace is read, so one that is still open at the end of
        // the text, or at the failing line, is not included.
        std::int64_t entities;
        std::int64_t lines;  // on an error: the failing line
        std::string error;
        std::string errorLine;
    };
    // Outside an entity a line must be an opening brace, after which spaces are allowed but before
    // which nothing is. Inside, it must be a key/value line or the closing brace. Carriage returns
    // at the end of a line are ignored, even two of them, but one in the middle neither ends the
    // line nor is dropped. Where a line holds a zero byte and breaks the grammar as well, the zero
    // byte is what gets reported.
    const Case cases[] = {
        {"empty file", "", 0, 0, "", ""},
        {"one entity", "{\n}\n", 1, 2, "", ""},
        {"no final line feed", "{\n}", 1, 2, "", ""},
        {"CR LF line ends", "{\r\n\"a\" \"b\"\r\n}\r\n", 1, 3, "", ""},
        {"CR LF mixed with lone CR", "{\r\n\"a\" \"b\"\r\r\n}\r", 1, 3, "", ""},
        {"brace then spaces", "{   \n}\n", 1, 2, "", ""},
        {"bytes above 127", "{\n\"message\" \"\xC3\xA9\xFF\"\n}\n", 1, 3, "", ""},
        {"ends inside an entity", "{\n}\n{\n\"a\" \"b\"\n", 1, 4, "", ""},
        {"space before the brace", " {\n}\n", 0, 1, kSingleBrace, " {"},
        {"tab before the brace", "\t{\n}\n", 0, 1, kSingleBrace, "\t{"},
        {"empty line before the first entity", "\n{\n}\n", 0, 1, kSingleBrace, ""},
        {"empty line between entities", "{\n}\n\n{\n}\n", 1, 3, kSingleBrace, ""},
        {"closing brace outside", "}\n", 0, 1, kSingleBrace, "}"},
        {"lone CR keeps a line whole", "{\r}\n", 0, 1, kSingleBrace, "{\r}"},
        {"empty line inside", "{\n\n}\n", 0, 2, kStart, ""},
        {"opening brace inside", "{\n{\n", 0, 2, kStart, "{"},
        {"value with its own quote", "{\n}\n{\n\"a\" \"b\"c\"\n}\n", 1, 4,
         "Line should contain exactly 4 \"'s, it has 5", "\"a\" \"b\"c\""},
        // An export ends with the lump's zero byte: that last line ends the text.
        {"last line only a NUL", "{\n}\n\0"s, 1, 3, "", ""},
        {"last line begins with a NUL", "{\n}\n\0junk"s, 1, 3, "", ""},
        {"last line a NUL inside an entity", "{\n\"a\" \"b\"\n\0"s, 0, 3, "", ""},
        {"last line a brace and a NUL", "{\n}\0"s, 1, 2, "", ""},
        // Anywhere else a zero byte would cut a map's entities short: the line shows its text.
        {"a NUL inside a line", "{\n\"a\" \"b\"\0junk\n}\n"s, 0, 2, kZero, "\"a\" \"b\""},
        {"a NUL line before the last", "{\n}\n\0\n{\n}\n"s, 1, 3, kZero, ""},
        {"a NUL in a line that fails as well", "{\n}\n }\0\n{\n}\n"s, 1, 3, kZero, " }"},
        {"only NUL bytes", std::string(5000, '\0'), 0, 1, kZero, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VerifyResult result = verifyText(c.text);
        // Readable is about the file and not its text: a file that breaks the grammar still counts
        // as read.
        EXPECT_TRUE(result.readable());
        EXPECT_EQ(result.entityCount, c.entities);
        EXPECT_EQ(result.lineCount, c.lines);
        EXPECT_EQ(result.hasError, !c.error.empty());
        EXPECT_EQ(result.errorMessage, c.error);
        // The failing line is expected without its line end, and cut at its zero byte if it has
        // one.
        EXPECT_EQ(result.errorLine, c.errorLine);
    }
}

TEST(VerifyEntityFile, CountsEveryPieceOfALongLineAsALine) {
    struct Case {
        std::string name;
        std::string text;
        std::int64_t lines;
        std::string error;
    };
    const Case cases[] = {
        // 2046 characters and the line feed fill one read exactly.
        {"2047 with its line feed", "{\n" + keyValueLine(2046) + "\n}\n", 3, ""},
        // The line feed comes alone in the next read: an empty line inside the entity.
        {"2047 before its line feed", "{\n" + keyValueLine(2047) + "\n}\n", 3, kStart},
        {"2048 before its line feed", "{\n" + keyValueLine(2048) + "\n}\n", 2, kEnd},
        {"3000 before its line feed", "{\n" + keyValueLine(3000) + "\n}\n", 2, kEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VerifyResult result = verifyText(c.text);
        EXPECT_EQ(result.lineCount, c.lines);
        EXPECT_EQ(result.errorMessage, c.error);
    }
}

TEST(VerifyEntityFile, ALineOfTenMegabytesFailsOnItsFirstPiece) {
    const VerifyResult result = verifyText(std::string(10 << 20, 'x') + "\n");
    EXPECT_EQ(result.lineCount, 1);
    EXPECT_EQ(result.errorMessage, kSingleBrace);
    // The error line holds the first piece alone, so a message about a huge line stays at 2047
    // characters.
    EXPECT_EQ(result.errorLine, std::string(2047, 'x'));
}

TEST(VerifyEntityFile, AFileThatCannotBeReadGivesNoCountsAndNoBoxes) {
    TempDir dir;
    // An empty path is reported like a missing file, and the path comes back in the error as it
    // was given.
    const std::pair<std::string, int> cases[] = {
        {dir.file("missing.txt"), ENOENT},
        {dir.path(), EISDIR},
        {"", ENOENT},
    };
    for (const auto& [path, code] : cases) {
        SCOPED_TRACE(path);
        const VerifyResult result = VerifyEntityFile(path);
        EXPECT_FALSE(result.readable());
        EXPECT_EQ(result.readError.path, path);
        EXPECT_EQ(result.readError.code, code);
        // Without this, a box would show counts for a file that was never read.
        EXPECT_TRUE(verifyBoxes(result, VerifyCommand::Verify).empty());
    }
}

TEST(VerifyEntityFile, ATextCheckedInPartsGivesTheResultOfOneReading) {
    // Entities of both line ends, some of them long enough to be read in pieces, and a fault
    // planted before, on and after the places where the text may be cut.
    std::string text;
    // The 400 entities make 26,378 bytes. Every third one has CR LF line ends, and the eight with
    // i equal to 7, 57 and so on up to 357 have a line longer than one read.
    for (int i = 0; i < 400; ++i) {
        const std::string end = i % 3 == 0 ? "\r\n" : "\n";
        text += "{" + end + "\"classname\" \"light\"" + end;
        // Now and then a "}" that begins a piece but no line: no part may begin after it.
        text += (i % 50 == 7 ? keyValueLine(2047) : "") + "}" + end;
    }
    struct Case {
        std::string name;
        std::string text;
    };
    std::vector<Case> cases = {{"whole", text},
                               {"ends inside an entity", text + "{\n"},
                               {"ends with the export's zero byte", text + std::string(1, '\0')}};
    // The places lie at the start, at a third, in the middle and near the end, so the fault falls
    // into different parts.
    for (const std::size_t at :
         {std::size_t{0}, text.size() / 3, text.size() / 2, text.size() - 40}) {
        // The fault goes in at the start of the next line. With at equal to 0 that is offset 3,
        // after the brace and its CR LF; a stray brace there closes the first entity early, and
        // the key/value line after it fails.
        const std::size_t line = text.find('\n', at) + 1;
        cases.push_back({"stray brace at " + std::to_string(line),
                         text.substr(0, line) + "}\n" + text.substr(line)});
        cases.push_back({"zero byte at " + std::to_string(line),
                         text.substr(0, line) + std::string(1, '\0') + text.substr(line)});
    }
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("entities.txt"), c.text);
        // The second argument decides how large a file must be to be split: INT64_MAX keeps it
        // whole, while 2048 is far below the size of these texts.
        const VerifyResult whole = VerifyEntityFile(dir.file("entities.txt"), INT64_MAX);
        // Only the names of the planted faults contain this word between spaces. The check makes
        // sure that the reference result is right before the parts are compared with it.
        EXPECT_EQ(whole.hasError, c.name.find(" at ") != std::string::npos);
        // Parts of some hundred bytes: as many as there are processors.
        const VerifyResult parts = VerifyEntityFile(dir.file("entities.txt"), 2048);
        EXPECT_TRUE(parts.readable());
        EXPECT_EQ(parts.entityCount, whole.entityCount);
        EXPECT_EQ(parts.lineCount, whole.lineCount);
        EXPECT_EQ(parts.hasError, whole.hasError);
        EXPECT_EQ(parts.errorLine, whole.errorLine);
        EXPECT_EQ(parts.errorMessage, whole.errorMessage);
    }
}

TEST(VerifyBoxes, ShowTheEntityCountThenTheSuccessOfTheCommand) {
    const VerifyResult result = verifyText("{\n}\n");
    // The count box comes first and is the same for both commands; the last sentence of the second
    // box is what differs.
    const MessageBoxText count{"There are 1 entities\nIf this is a MP map keep it below 1000\n",
                               "Entity info.", MessageIcon::Information};
    EXPECT_EQ(verifyBoxes(result, VerifyCommand::Verify),
              (std::vector<MessageBoxText>{count,
                                           {"Sanned 2 lines\n\nFile OK to insert.",
                                            "Verified Entities File", MessageIcon::Information}}));
    EXPECT_EQ(verifyBoxes(result, VerifyCommand::VerifyEntities),
              (std::vector<MessageBoxText>{count,
                                           {"Sanned 2 lines\n\nEntities are OK.",
                                            "Verified Entities File", MessageIcon::Information}}));
}

TEST(VerifyBoxes, ShowTheFailingLineAndMessageUnderTheCommandsCaption) {
    const VerifyResult result = verifyText("{\n}\n{\n\"a\"\t\"b\"\n");
    const std::string text =
        "Error on line 4:\n\n\"a\"\t\"b\"\n\nLine should be of the format:\n\"<string>\" "
        "\"<string\"";
    const MessageBoxText count{"There are 1 entities\nIf this is a MP map keep it below 1000\n",
                               "Entity info.", MessageIcon::Information};
    EXPECT_EQ(verifyBoxes(result, VerifyCommand::Verify),
              (std::vector<MessageBoxText>{
                  count, {text, "Error in Entities File", MessageIcon::Exclamation}}));
    EXPECT_EQ(verifyBoxes(result, VerifyCommand::VerifyEntities),
              (std::vector<MessageBoxText>{
                  count, {text, "Error in Entities Data", MessageIcon::Exclamation}}));
}

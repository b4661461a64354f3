/*
 * Checks how the tool delivers its output: which bytes are escaped for a terminal, when output is
 * flushed, and what happens when a write fails or memory runs out. The flush and escape tests use
 * test::runTool, which can act as a terminal or a pipe and records each flush. The failure tests
 * need limits on a real process, so they start the built tool through a shell in
 * runToolUnderLimit. There, status 2 with a message is an accepted end, while death by a signal is
 * not.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/terminal_text.h"
#include "tests/cli/command_run.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::readFile;
using test::writeFile;

namespace {

// 29 bytes long. With the zero byte added for the lump it makes the size 30 that the export
// messages report.
const std::string kMapEntities = "{\n\"classname\" \"worldspawn\"\n}\n";

// The origins differ, so the entities are distinct. An entity takes 41 bytes with a one-digit
// number, and 200 of them make 8490 bytes, far more than a file-size limit of one block lets
// through.
std::string manyLights(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "{\n\"classname\" \"light\"\n\"origin\" \"" + std::to_string(i) + " 0 0\"\n}\n";
    }
    return text;
}

std::string joined(const std::vector<std::string>& pieces) {
    std::string all;
    for (const auto& piece : pieces) {
        all += piece;
    }
    return all;
}

class ToolOutputTest : public test::ProcessStateTest {
protected:
    // dm.bsp and e.txt hold the same single entity, the map's with LF line ends and a closing zero
    // byte, the text file's with CR LF.
    void SetUp() override {
        ProcessStateTest::SetUp();
        test::TestBspWriter(59, 33).lump(29, kMapEntities + '\0').writeTo("dm.bsp");
        writeFile("e.txt", test::withCrLf(kMapEntities));
    }
};

// The built tool run by the shell under a file-size limit of one block; its standard error
// goes to err.txt.
struct ChildRun {
    // Set when a signal ended the process, as an abort or an unhandled file-size signal would.
    // status then stays -1, as it does when the shell could not be started.
    bool signaled = false;
    int status = -1;
    std::string out;
};

// exec replaces the shell by the tool, so a signal that ends the tool shows up in the wait status.
// A shell left in between would turn it into an ordinary exit code. The limit is set before exec
// and so holds for the tool, and for files it writes through redirections in arguments. Each call
// overwrites err.txt, so read it before the next run.
ChildRun runToolUnderLimit(const std::string& arguments, const std::string& limit = "ulimit -f 1") {
    const std::string command =
        limit + "; exec '" VANTOR_BSP_BINARY "' " + arguments + " 2>err.txt";
    ChildRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        // ADD_FAILURE records the failure and goes on; the ASSERT macros cannot be used in a
        // function that returns a value.
        ADD_FAILURE() << "cannot start " << command;
        return run;
    }
    char buffer[4096];
    // Reads to the end of the output before pclose, so the tool cannot be left waiting on a full
    // pipe.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.out.append(buffer, got);
    }
    // pclose gives a wait status, not an exit code, hence the macros.
    const int wait = ::pclose(pipe);
    run.signaled = WIFSIGNALED(wait);
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return run;
}

}  // namespace

TEST(TerminalTextTest, EscapesControlBytesButTabAndLineFeed) {
    // Each pair is the input and the text shown. The literals are split after \x9B because a hex
    // escape takes in as many hex digits as follow, and the 2 of "2J" would become part of it. The
    // zero-byte case passes its length, as the C string would end after the a.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text ~", "plain text ~"},
        {"a\tb\nc", "a\tb\nc"},
        {"\x1B]0;x\x07", "\\x1B]0;x\\x07"},
        {"\r\x7F\x1F", "\\x0D\\x7F\\x1F"},
        {std::string("a\0b", 3), "a\\x00b"},
        // C1 controls: as UTF-8 (CSI is U+009B) and as single bytes that are not UTF-8; other
        // UTF-8 stays as it is, a sequence cut short at the end too.
        {"caf\xC3\xA9 \x80", "caf\xC3\xA9 \\x80"},
        {"\xC2\x9B"
         "2J\xC2\x80",
         "\\xC2\\x9B"
         "2J\\xC2\\x80"},
        {"a\x9B"
         "2J",
         "a\\x9B"
         "2J"},
        {"\xE2\x82\xAC\xC2\xA0\xF0\x9F\x98\x80", "\xE2\x82\xAC\xC2\xA0\xF0\x9F\x98\x80"},
        {"\xE0\x82\x9B", "\xE0\\x82\\x9B"},
        {"end \xE2\x82", "end \xE2\\x82"},
    };
    // Bytes 80 to 9F are escaped unless they continue a valid UTF-8 character. E0 82 9B is no
    // valid sequence, so 82 and 9B are escaped one by one while E0, outside that range, stays. The
    // same rule gives E2 followed by \x82 for the sequence cut short at the end.
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(cli::escapeControlBytes(text), shown);
    }
    // Written in pieces that cut the sequences, the stream shows the same.
    std::ostringstream target;
    {
        // The stream must hold back an unfinished sequence even when flushed: E2 82 waits for AC
        // and passes unchanged, and C2 waits for 9B and is escaped with it. The last C2 gets no
        // partner and comes out when the stream object ends, so target is compared only after the
        // block.
        cli::EscapingStream escaping(target);
        for (const char* piece : {"\xE2\x82", "\xAC\xC2",
                                  "\x9B"
                                  "x\xC2"}) {
            escaping.stream() << piece << std::flush;
        }
    }
    EXPECT_EQ(target.str(), "\xE2\x82\xAC\\xC2\\x9Bx\xC2");
}

TEST_F(ToolOutputTest, EachStatusLineAndBoxTextIsFlushedAsItIsPrinted) {
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "pipe");
        // Each entry of outFlushes is the text that one flush delivered. Comparing the whole list
        // shows that a status line is out before the next step starts, on a pipe as well as on a
        // terminal.
        EXPECT_EQ(test::runTool({"export", "dm.bsp"}, terminal).outFlushes,
                  (std::vector<std::string>{"This is a Vantor Retail 1.1 BSP file.\n",
                                            "Entities present in this BSP file, size 30.\n",
                                            "Exported entities to [entities.txt], size 30.\n"}));
        EXPECT_EQ(test::runTool({"verify", "e.txt"}, terminal).outFlushes,
                  (std::vector<std::string>{
                      "There are 1 entities\nIf this is a MP map keep it below 1000\n\n",
                      "Sanned 3 lines\n\nFile OK to insert.\n"}));
        const test::CommandRun rebuilt = test::runTool({"rebuild", "dm.bsp", "e.txt"}, terminal);
        EXPECT_EQ(rebuilt.status, 0);
        // The pieces add up to the whole output, so nothing was left unflushed.
        EXPECT_EQ(joined(rebuilt.outFlushes), rebuilt.out);
        EXPECT_GE(rebuilt.outFlushes.size(), 4u);  // probe, two boxes, the rebuild's statuses
    }
}

TEST_F(ToolOutputTest, BulkOutputIsNotFlushedLineByLine) {
    writeFile("many.txt", manyLights(100));
    for (const char* command : {"tree", "census"}) {
        for (const bool terminal : {false, true}) {
            SCOPED_TRACE(std::string(command) + (terminal ? " terminal" : " pipe"));
            const test::CommandRun run = test::runTool({command, "many.txt"}, terminal);
            EXPECT_EQ(run.status, 0);
            EXPECT_FALSE(run.out.empty());
            // tree prints 201 lines for the 100 lights, so flushing by line would exceed this
            // bound at once.
            EXPECT_LE(run.outFlushes.size(), 1u);
        }
    }
}

TEST_F(ToolOutputTest, ControlBytesAreEscapedOnlyOnATerminal) {
    // Holds an escape byte and a bell, the bytes that start and end a terminal title sequence. On
    // a pipe they must come through unchanged, so that another program reads the real classname.
    const std::string classname = "a\x1B]0;x\x07z";
    const std::string shown = "a\\x1B]0;x\\x07z";
    const std::string entities =
        test::withCrLf(kMapEntities + "{\n\"classname\" \"" + classname + "\"\n}\n");
    writeFile("esc.txt", entities);

    EXPECT_EQ(test::runTool({"census", "esc.txt"}).out, "worldspawn\t1\n" + classname + "\t1\n");
    EXPECT_EQ(test::runTool({"census", "esc.txt"}, true).out, "worldspawn\t1\n" + shown + "\t1\n");

    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "pipe");
        // The purge of the previous pass removed the entity, so the file is written anew for each
        // pass.
        writeFile("esc.txt", entities);
        const test::CommandRun purged = test::runTool({"purge", "esc.txt", classname}, terminal);
        EXPECT_EQ(purged.status, 0);
        // The box text's own line feed stays.
        EXPECT_NE(purged.out.find("<" + (terminal ? shown : classname) + ">\n"), std::string::npos)
            << purged.out;
        // The raw escape byte is missing exactly when the output is a terminal.
        EXPECT_EQ(purged.out.find('\x1B') == std::string::npos, terminal);
    }

    // Standard error is judged on its own.
    const std::string name = "m\x1B[2J.txt";
    const test::CommandRun onPipe = test::runTool({"census", name}, true, false);
    EXPECT_NE(onPipe.err.find("[" + name + "]"), std::string::npos) << onPipe.err;
    const test::CommandRun onTerminal = test::runTool({"census", name}, false, true);
    EXPECT_NE(onTerminal.err.find("[m\\x1B[2J.txt]"), std::string::npos) << onTerminal.err;
    EXPECT_EQ(onTerminal.err.find('\x1B'), std::string::npos);
    EXPECT_EQ(onTerminal.err.back(), '\n');
}

TEST_F(ToolOutputTest, UnderAFileSizeLimitAFailedWriteIsReportedWithItsReason) {
    const std::string lights = manyLights(200);
    test::TestBspWriter(59, 33).lump(29, lights + '\0').writeTo("big.bsp");

    const ChildRun exported = runToolUnderLimit("export big.bsp -o big.txt");
    // Going past the limit raises SIGXFSZ, which ends a process by default. The tool has to
    // survive it to report the failed write.
    EXPECT_FALSE(exported.signaled);
    EXPECT_EQ(exported.status, 1);
    EXPECT_EQ(exported.out.rfind("This is a Vantor Retail 1.1 BSP file.\n"
                                 "Entities present in this BSP file, size " +
                                     std::to_string(lights.size() + 1) + ".\n",
                                 0),
              0u)
        << exported.out;
    // The search starts before the final line feed and so finds the one that ends the line above.
    // For "ab\ncd\n", of size 6, it starts at 4, finds 2 and yields "\ncd\n", the last line.
    const std::string failure =
        exported.out.substr(exported.out.rfind('\n', exported.out.size() - 2));
    EXPECT_NE(failure.find("big.txt"), std::string::npos) << failure;
    EXPECT_NE(failure.find("File too large"), std::string::npos) << failure;
    // A failed export leaves no partial file behind.
    EXPECT_FALSE(test::fileExists("big.txt"));

    // Standard output itself a file past the limit.
    writeFile("many.txt", lights);
    // The shell opens tree.txt after the limit is set, so the tool's standard output runs into it.
    // The reason can then only go to standard error, and tree.txt itself stays.
    const ChildRun tree = runToolUnderLimit("tree many.txt >tree.txt");
    EXPECT_FALSE(tree.signaled);
    EXPECT_EQ(tree.status, 2);
    EXPECT_EQ(readFile("err.txt"),
              "vantor-bsp: could not write to standard output: File too large.\n");
    EXPECT_EQ(test::listFolder("."), (std::vector<std::string>{"big.bsp", "dm.bsp", "e.txt",
                                                               "err.txt", "many.txt", "tree.txt"}));
}

TEST_F(ToolOutputTest, AStandardOutputThatCannotBeWrittenExitsTwoWhateverTheCommandFound) {
    if (!test::fileExists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    writeFile("other.txt", test::withCrLf("{\n\"classname\" \"light\"\n}\n"));
    // Each would exit 0 or 1 with its output delivered.
    for (const std::string arguments : {"verify e.txt", "diff e.txt e.txt --json",
                                        "diff e.txt other.txt", "census e.txt --json"}) {
        SCOPED_TRACE(arguments);
        // Writing to /dev/full fails for lack of space. "true" is a shell command that does
        // nothing, so no limit applies here. The undelivered output must turn the status into 2,
        // even for the diff of two different files, which would otherwise give 1.
        const ChildRun run = runToolUnderLimit(arguments + " >/dev/full", "true");
        EXPECT_FALSE(run.signaled);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(readFile("err.txt").find("could not write to standard output"),
                  std::string::npos);
    }
}

TEST_F(ToolOutputTest, ADiffBeyondTheMemoryLimitIsRefusedWithTheFileNamedNeverAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves its shadow memory beyond any ulimit -v";
#endif
    constexpr const char* kLimit = "ulimit -v 600000";  // KB
    // Larger than the limit: refused before it is read (a sparse file, so nothing is written).
    writeFile("huge.txt", "");
    // 400 << 20 is 419430400 bytes, the 400 MB that the message names.
    ASSERT_EQ(::truncate("huge.txt", 400 << 20), 0);
    const ChildRun refused = runToolUnderLimit("diff e.txt huge.txt", kLimit);
    EXPECT_FALSE(refused.signaled);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(readFile("err.txt").find("The entity text of [huge.txt] (400 MB) is too large"),
              std::string::npos)
        << readFile("err.txt");

    // Within the estimate, but of the shape that takes the most memory per byte: it either fits
    // or is reported, named.
    std::string braces;
    // The shift binds tighter than the comparison, so this makes 6291456 empty entities of 6 bytes
    // each, 36 MB of text on either side of the diff.
    for (int i = 0; i < 6 << 20; ++i) {
        braces += "{\r\n}\r\n";
    }
    writeFile("braces.txt", braces);
    const ChildRun dense = runToolUnderLimit("diff braces.txt braces.txt", kLimit);
    EXPECT_FALSE(dense.signaled);
    // A file compared with itself gives 0 if the memory suffices. Otherwise the message must speak
    // of memory and name the file; an uncaught allocation failure would abort and show as
    // signaled.
    if (dense.status != 0) {
        EXPECT_EQ(dense.status, 2);
        EXPECT_NE(readFile("err.txt").find("memory"), std::string::npos) << readFile("err.txt");
        EXPECT_NE(readFile("err.txt").find("[braces.txt]"), std::string::npos);
    }
}

TEST_F(ToolOutputTest, TheReadersOfTextBeyondTheMemoryLimitNameTheFileNeverAbort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves its shadow memory beyond any ulimit -v";
#endif
    // A million distinct classnames, read in parts on every processor, each part with a table of
    // its own: more than the limit holds.
    std::string text;
    // Gives about 30 MB of text in which no classname repeats, so a table of classnames needs a
    // row for each entity.
    for (int i = 0; i < 1000000; ++i) {
        text += "{\n\"classname\" \"name_" + std::to_string(i) + "\"\n}\n";
    }
    writeFile("names.txt", text);
    for (const std::string command : {"census", "tree", "check"}) {
        SCOPED_TRACE(command);
        // Sending the output to /dev/null keeps a successful run from passing its long listing
        // through the pipe.
        const ChildRun run =
            runToolUnderLimit(command + " names.txt >/dev/null", "ulimit -v 200000");
        EXPECT_FALSE(run.signaled) << readFile("err.txt");
        // How much memory is needed depends on the number of processors, so both outcomes are
        // accepted: status 2 with the memory message, or a finished run with 0 or 1.
        if (run.status == 2) {
            EXPECT_NE(readFile("err.txt").find("[names.txt]: there is not enough memory"),
                      std::string::npos)
                << readFile("err.txt");
        } else {
            EXPECT_LE(run.status, 1) << readFile("err.txt");
        }
    }
}

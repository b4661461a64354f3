/*
 * Records the events that readEntityEvents reports for short texts and compares them as lines of
 * words. A TextLineReader splits the text, the Recorder notes each event, and its answer to a
 * fault decides whether reading goes on. The TextEnd returned afterwards tells how many lines were
 * read and whether a zero byte or a fault ended it.
 */
#include "entities/entity_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/byte_source.h"

using namespace vantor;
using namespace vantor::entities;
using namespace std::string_literals;

namespace {

// Writes each event as a short line: "open 1", "pair 2 key=value", "close 3", "fault 4 kind".
class Recorder final : public EntityEvents {
public:
    explicit Recorder(bool readPastZeroBytes) : m_readPastZeroBytes(readPastZeroBytes) {}

    bool entityOpened(const EntityLine& line) { return note("open", line); }
    bool pair(const EntityLine& line) {
        // Adds the value's offset in its line after an "@". In "classname" "light" the value's
        // first letter is at 13, counted from 0 at the first quote.
        return note("pair", line,
                    std::string(line.key()) + "=" + std::string(line.value()) + "@" +
                        std::to_string(line.valueOffset()));
    }
    bool entityClosed(const EntityLine& line) { return note("close", line); }
    bool fault(const EntityLine& line, EntityFault fault) {
        note("fault", line, std::to_string(static_cast<int>(fault)));
        // True lets reading go on after the fault and false stops it, so only a zero byte can be
        // passed over, and only when asked for.
        return m_readPastZeroBytes && fault == EntityFault::ZeroByte;
    }

    std::vector<std::string> events;

private:
    bool note(const char* what, const EntityLine& line, const std::string& more = "") {
        events.push_back(std::string(what) + " " + std::to_string(line.number) +
                         (more.empty() ? "" : " " + more));
        return true;
    }
    bool m_readPastZeroBytes;
};

struct Read {
    std::vector<std::string> events;
    TextEnd end;
};

Read readEvents(const std::string& text, bool readPastZeroBytes = false) {
    fileio::MemorySource source(text);
    fileio::TextLineReader reader;
    reader.open(source);
    Recorder recorder(readPastZeroBytes);
    Read read;
    read.end = readEntityEvents(reader, recorder);
    read.events = recorder.events;
    return read;
}

}  // namespace

TEST(EntityEvents, GiveEachEntityWithItsPairsAndTheirSpans) {
    // Whatever stands between key and value, the spans are the outer quotes' insides.
    const Read read =
        readEvents("{\r\n\"classname\" \"light\"  \r\n\" \"x\"v\"\n\"\" \"\"\n}\n{\n");
    EXPECT_EQ(read.events,
              (std::vector<std::string>{"open 1", "pair 2 classname=light@13", "pair 3  =v@5",
                                        "pair 4 =@4", "close 5", "open 6"}));
    EXPECT_EQ(read.end.lines, 6);
    EXPECT_FALSE(read.end.atZero);
    EXPECT_FALSE(read.end.stopped);
}

TEST(EntityEvents, StopAtTheFirstFaultWithItsKind) {
    struct Case {
        std::string text;
        std::vector<std::string> events;
    };
    // The last number of a fault event is the value of its EntityFault, so these cases depend on
    // the order of that enum.
    const Case cases[] = {
        {"}\n", {"fault 1 0"}},
        {"{\n{\n", {"open 1", "fault 2 1"}},
        {"{\n\"a\" \"b\n}\n", {"open 1", "fault 2 2"}},
        {"{\n\"a\"\t\"b\"\n", {"open 1", "fault 2 3"}},
        {"{\n\"a\" \"b\"c\"\n", {"open 1", "fault 2 4"}},
        {"{\n\"a\" \"b\"\0\n}\n"s, {"open 1", "fault 2 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Read read = readEvents(c.text);
        EXPECT_EQ(read.events, c.events);
        EXPECT_TRUE(read.end.stopped);
    }
}

TEST(EntityEvents, AZeroByteEndsTheTextInTheLastLineAndMayBeReadPastElsewhere) {
    // No line feed follows the zero byte, so it is in the last line: it ends the text without a
    // fault, and that line still counts as the third.
    Read read = readEvents("{\n}\n\0junk"s);
    EXPECT_EQ(read.events, (std::vector<std::string>{"open 1", "close 2"}));
    EXPECT_TRUE(read.end.atZero);
    EXPECT_EQ(read.end.lines, 3);

    // A tool that only reads takes the line's text up to the zero byte and goes on.
    read = readEvents("{\n\"a\" \"b\"\0junk\n}\n"s, true);
    // The fault is reported before the pair of the same line, and "junk" is gone from it.
    EXPECT_EQ(read.events,
              (std::vector<std::string>{"open 1", "fault 2 5", "pair 2 a=b@5", "close 3"}));
    EXPECT_FALSE(read.end.stopped);
}

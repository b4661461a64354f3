/*
 * Runs a text writer into an in-memory sink to check line-feed translation and the reporting of a
 * refused write.
 */
#include "fileio/text_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "fileio/byte_sink.h"

namespace {

class StringSink final : public vantor::fileio::ByteSink {
public:
    bool write(const char* data, std::size_t size) override {
        if (failAfter >= 0 && static_cast<long>(bytes.size() + size) > failAfter) {
            return false;
        }
        bytes.append(data, size);
        return true;
    }
    std::string bytes;
    // Largest total the sink accepts, in bytes; a negative value means no limit.
    long failAfter = -1;
};

}  // namespace

TEST(TextWriter, WritesEachLineFeedAsCarriageReturnLineFeedAndNothingElseChanges) {
    StringSink sink;
    {
        // The inner scope ends the writer without a flush() call, so its destructor has to deliver
        // the bytes.
        vantor::fileio::TextWriter writer(sink);
        writer.write(std::string("{\n\r\n\0\"a\"\n}", 10));
    }
    EXPECT_EQ(sink.bytes, std::string("{\r\n\r\r\n\0\"a\"\r\n}", 13));
}

TEST(TextWriter, ReportsAFailedWrite) {
    StringSink sink;
    sink.failAfter = 10;
    vantor::fileio::TextWriter writer(sink);
    writer.write(std::string(1 << 20, '\n'));
    EXPECT_FALSE(writer.flush());
}

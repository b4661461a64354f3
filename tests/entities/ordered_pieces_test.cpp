/*
 * Tests that pieces made by one callback, possibly on several threads, reach a second callback in
 * the order of their index and on the calling thread. Each test gathers the written bytes in a
 * string and compares it with the text a plain loop builds. One covers complete runs, the other a
 * piece that throws.
 */
#include "entities/ordered_pieces.h"

#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <string>
#include <thread>

using vantor::entities::writePiecesInOrder;

namespace {

// The text of piece i.
std::string pieceText(std::size_t i) {
    return "piece " + std::to_string(i) + "\n";
}

}  // namespace

TEST(WritePiecesInOrder, PiecesMadeOnSeveralThreadsAreWrittenInOrderOnTheCallersThread) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{500}}) {
        // Pieces 3, 10, 17 and so on return a view of this string, so it must outlive the call.
        // With 500 pieces it is written 71 times, about seven megabytes.
        const std::string large(100000, 'x');
        std::string expected;
        for (std::size_t i = 0; i < count; ++i) {
            expected += pieceText(i) + (i % 7 == 3 ? large : "");
        }
        const std::thread::id caller = std::this_thread::get_id();
        std::string written;
        bool otherThread = false;
        writePiecesInOrder(
            count,
            [&](std::size_t i, std::string& out) -> std::string_view {
                EXPECT_TRUE(out.empty());
                // Some pieces are made slowly, so that the makers finish out of order.
                if (i % 5 == 0) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                out = pieceText(i);
                // Bytes written after the piece as they stand.
                return i % 7 == 3 ? std::string_view(large) : std::string_view();
            },
            [&](std::string_view bytes) {
                // Once set, the flag stays set, so a single call on another thread is enough to
                // fail the test.
                otherThread = otherThread || std::this_thread::get_id() != caller;
                written += bytes;
            });
        EXPECT_EQ(written, expected) << count << " pieces";
        EXPECT_FALSE(otherThread);
    }
}

TEST(WritePiecesInOrder, APieceOutOfMemoryEndsTheWritingBeforeItAndIsThrownOnTheCallersThread) {
    std::string written;
    EXPECT_THROW(writePiecesInOrder(
                     200,
                     [&](std::size_t i, std::string& out) -> std::string_view {
                         if (i == 120) {
                             throw std::bad_alloc();
                         }
                         out = pieceText(i);
                         return {};
                     },
                     [&](std::string_view bytes) { written += bytes; }),
                 std::bad_alloc);
    std::string before;
    for (std::size_t i = 0; i < 120; ++i) {
        before += pieceText(i);
    }
    // Every piece before the failed one, in order, and none after it.
    EXPECT_EQ(written.substr(0, before.size()), before);
    // The size is checked apart from the prefix, which alone would not notice pieces written after
    // number 119.
    EXPECT_EQ(written.size(), before.size());
}

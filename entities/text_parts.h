#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "fileio/binary_file.h"

namespace vantor::entities {

// A text of this size or more is read in parts at once, one per processor it may use.
inline constexpr std::int64_t kReadInPartsFrom = std::int64_t{8} << 20;

// Where parts may begin.
enum class PartBoundary {
    AfterLine,         // after any LF: a new piece begins there, for readers that keep no state
    AfterClosingLine,  // after a "}" line that follows a LF, where the grammar stands outside
};

// The offsets where the parts of a text of size bytes begin, the first 0 and the last size:
// parts of at least an eighth of partsFrom, at most one per processor it may use.
std::vector<std::int64_t> partStarts(const fileio::InputFile& file, std::int64_t size,
                                     std::int64_t partsFrom, PartBoundary boundary);

// Calls read(i, begin, end) for every part, all at once, each on a thread of its own; returns
// when all are done. A part that runs out of memory is not an abort: once every part is done,
// std::bad_alloc is thrown here, on the caller's thread.
template <typename Read>
void readParts(const std::vector<std::int64_t>& starts, Read&& read) {
    const std::size_t parts = starts.size() - 1;
    std::atomic<bool> outOfMemory{false};
    const auto readPart = [&read, &starts, &outOfMemory](std::size_t i) {
        try {
            read(i, starts[i], starts[i + 1]);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    };
    {
        std::vector<std::jthread> threads;
        threads.reserve(parts);
        for (std::size_t i = 1; i < parts; ++i) {
            // A part that gets no thread (the system's limit on threads) is read on this one.
            try {
                threads.emplace_back(readPart, i);
            } catch (const std::system_error&) {
                readPart(i);
            }
        }
        readPart(0);
    }
    if (outOfMemory) {
        throw std::bad_alloc();
    }
}

}  // namespace vantor::entities

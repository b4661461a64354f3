#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantor::bsp {

// One block of a text as it was converted.
struct TextBlock {
    std::string bytes;     // its text, where the conversion keeps it
    std::size_t size = 0;  // its length in the text
    std::size_t kept = 0;  // of which before the line feeds it ends with
};

// Makes the block of size bytes at offset into block, with scratch room of the calling thread's
// own; false when the text ends with this block, or, with errorCode set, when it failed.
using BlockConversion =
    std::function<bool(std::int64_t offset, std::size_t size, std::vector<char>& scratch,
                       TextBlock& block, int& errorCode)>;
// Takes the blocks in order; false stops the conversion.
using BlockConsumer = std::function<bool(const TextBlock& block)>;

struct BlockOutcome {
    bool stopped = false;  // the consumer stopped it
    int errorCode = 0;     // a conversion failed
};

inline constexpr std::size_t kTextBlockSize = std::size_t{1} << 20;

// Converts the bytes [0, total) block by block, a few blocks ahead of the consumer on threads of
// their own, and hands the blocks to consume in order on the calling thread, up to the block
// that ends the text, the first failure or the consumer's stop. Only a few blocks are held at a
// time, whatever total is.
BlockOutcome convertBlocks(std::int64_t total, const BlockConversion& convert,
                           const BlockConsumer& consume);

}  // namespace vantor::bsp

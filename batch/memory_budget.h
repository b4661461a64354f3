#pragma once

#include <cstdint>
#include <string>

namespace vantor::batch {

// The memory this process may take in all: the least of its address-space limit, its data limit
// and the machine's memory.
std::int64_t memoryBudget();

// Memory that a text of size bytes takes once read and split into its entities, in the shape of
// real maps' texts (a text of nothing but empty entities takes more; running out is then still
// reported, not fatal).
constexpr std::int64_t memoryToRead(std::int64_t size) {
    return 2 * size;
}

// "12 MB", for a sentence about sizes.
std::string megabytes(std::int64_t bytes);

}  // namespace vantor::batch

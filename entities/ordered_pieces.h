#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vantor::entities {

// Makes pieces 0 to count - 1 of an output on several threads and writes them in order on the
// caller's thread, so that the writing never waits on the making of more than one piece. Only a
// few pieces are held at once. make(i, buffer) fills an emptied buffer with piece i and returns
// bytes to write after it as they stand (a large text that a copy would hold twice), or an empty
// view; write(bytes) is only called on the caller's thread. When a piece runs out of memory, the
// pieces before it are written and std::bad_alloc is thrown here.
void writePiecesInOrder(std::size_t count,
                        const std::function<std::string_view(std::size_t, std::string&)>& make,
                        const std::function<void(std::string_view)>& write);

}  // namespace vantor::entities

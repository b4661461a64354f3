#pragma once

#include <cstddef>

namespace vantor::fileio {

// Where bytes go: a replaced file, a plain output file, or a test's buffer.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Returns false once anything has failed; later writes keep failing.
    virtual bool write(const char* data, std::size_t size) = 0;
};

}  // namespace vantor::fileio

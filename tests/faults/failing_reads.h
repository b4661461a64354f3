#pragma once

#include <cstdint>
#include <string>

namespace vantor::test {

// Makes every read of one file fail with EIO from an offset on, as a disk with a bad sector
// does; a read that spans the offset comes back short first. It works in the test program that
// wraps read and pread at link time (-Wl,--wrap=read,--wrap=pread) and only while it lives.
class FailingReads {
public:
    FailingReads(const std::string& path, std::int64_t fromOffset);
    ~FailingReads();
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;
};

}  // namespace vantor::test

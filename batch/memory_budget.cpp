/*
 * Takes the least of the process's soft limits and the physical memory as the ceiling for its
 * work, and renders byte counts as whole megabytes for messages.
 */
#include "batch/memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace vantor::batch {

std::int64_t memoryBudget() {
    std::int64_t budget = std::numeric_limits<std::int64_t>::max();
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        // A failed call or an unlimited resource leaves the budget as it was.
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            budget = std::min<std::int64_t>(budget, static_cast<std::int64_t>(limit.rlim_cur));
        }
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        budget = std::min<std::int64_t>(budget, std::int64_t{pages} * pageSize);
    }
    return budget;
}

std::string megabytes(std::int64_t bytes) {
    constexpr std::int64_t kMegabyte = 1 << 20;
    // Rounds up: 1 byte reads as 1 MB and 1048577 bytes as 2 MB.
    return std::to_string((bytes + kMegabyte - 1) / kMegabyte) + " MB";
}

}  // namespace vantor::batch

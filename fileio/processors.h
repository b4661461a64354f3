#pragma once

#include <string>
#include <string_view>

namespace vantor::fileio {

// The processors this process may run on: those of its affinity mask (taskset, a container's
// cpuset), fewer when its control group's CPU quota allows less time than that (cgroup v2
// cpu.max, v1 cpu.cfs_quota_us over cpu.cfs_period_us, the tightest on the way to the root).
// At least 1. Every pool of threads is sized by it: more threads than this only wait.
unsigned usableProcessors();

// The processors that work running on this thread may spread over: usableProcessors() divided
// among the inputs run at once (ProcessorShare), at least 1. A text read in parts takes this
// many, so that several inputs read at once start no more threads than there are processors.
unsigned processorsForThisThread();

// While it lives, the work on this thread is one of ways running at once.
class ProcessorShare {
public:
    explicit ProcessorShare(unsigned ways);
    ~ProcessorShare();
    ProcessorShare(const ProcessorShare&) = delete;
    ProcessorShare& operator=(const ProcessorShare&) = delete;

private:
    unsigned m_before;
};

// The processors the CPU quota allows, rounded up; 0 when no quota applies. mountinfo and cgroup
// are the texts of /proc/self/mountinfo and /proc/self/cgroup; the folders they name are read
// below root ("" for the system's own).
unsigned quotaProcessors(std::string_view mountinfo, std::string_view cgroup,
                         const std::string& root);

}  // namespace vantor::fileio

/*
 * Checks how many processors the program may use, from three sides: the thread's affinity mask,
 * the cgroup quota and the share given to inputs that run at once. The quota cases never touch the
 * system's own cgroups: each builds a small tree under a temporary root and passes the mount and
 * group texts in directly. The other two work on the live process, so they put back or let go what
 * they change.
 */
#include "fileio/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

using vantor::fileio::quotaProcessors;
using vantor::fileio::usableProcessors;
using vantor::test::TempDir;
using vantor::test::writeFile;

namespace {

// The path is absolute and is therefore appended as text; joining it with the / operator of
// std::filesystem would drop the root and write to the real system path.
void put(const TempDir& root, const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(root.path() + path).parent_path());
    writeFile(root.path() + path, text + "\n");
}

}  // namespace

TEST(UsableProcessors, CountsOnlyTheProcessorsOfTheAffinityMask) {
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    // Processor 0 may be outside the mask, so the test looks for the lowest one that is allowed.
    // The loop ends because a running thread has at least one.
    while (!CPU_ISSET(first, &before)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    // The count is taken under the narrowed mask but checked after the old mask is back, so a
    // wrong count does not leave the later tests on one processor.
    const unsigned usable = usableProcessors();
    ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(usable, 1u);
    EXPECT_LE(usableProcessors(), static_cast<unsigned>(CPU_COUNT(&before)));
}

TEST(QuotaProcessors, TakesTheTightestQuotaFromTheGroupUpToItsMount) {
    const std::string v2Mount = "30 1 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";
    const std::string v1Mount =
        "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
        "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";
    struct Case {
        const char* name;
        std::string mountinfo;
        std::string cgroup;
        std::vector<std::pair<std::string, std::string>> files;
        // Zero stands for no quota, not for no processors.
        unsigned expected;
    };
    // A quota is the allowed time divided by the period, rounded up: 150000 / 100000 gives 2.
    // Along the group's parents the smallest counts, so 3 from the parent beats 8 from the group
    // itself. Both "max" and -1 mean no limit and give 0.
    const Case cases[] = {
        {"v2 quota of one and a half rounds up",
         v2Mount,
         "0::/box\n",
         {{"/sys/fs/cgroup/box/cpu.max", "150000 100000"}},
         2},
        {"v2 without a quota",
         v2Mount,
         "0::/box\n",
         {{"/sys/fs/cgroup/box/cpu.max", "max 100000"}},
         0},
        {"v2 a parent's quota is tighter",
         v2Mount,
         "0::/a/b\n",
         {{"/sys/fs/cgroup/a/b/cpu.max", "800000 100000"},
          {"/sys/fs/cgroup/a/cpu.max", "300000 100000"}},
         3},
        {"v2 in a container, its group at the mount's root",
         v2Mount,
         "0::/\n",
         {{"/sys/fs/cgroup/cpu.max", "100000 100000"}},
         1},
        {"v1 cfs quota",
         v1Mount,
         "4:memory:/x\n2:cpu,cpuacct:/x\n",
         {{"/sys/fs/cgroup/cpu,cpuacct/x/cpu.cfs_quota_us", "400000"},
          {"/sys/fs/cgroup/cpu,cpuacct/x/cpu.cfs_period_us", "100000"}},
         4},
        {"v1 without a quota",
         v1Mount,
         "2:cpu,cpuacct:/\n",
         {{"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1"},
          {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000"}},
         0},
        {"no cpu controller mounted",
         "40 36 0:36 / /m rw - cgroup cgroup rw,memory\n",
         "2:cpu:/\n",
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        for (const auto& [path, text] : c.files) {
            put(root, path, text);
        }
        // The root goes in front of the paths found in the mount text, which leads the lookup to
        // the files made above.
        EXPECT_EQ(quotaProcessors(c.mountinfo, c.cgroup, root.path()), c.expected);
    }
}

TEST(ProcessorShare, DividesTheProcessorsAmongTheInputsRunAtOnceOnItsThreadOnly) {
    using vantor::fileio::processorsForThisThread;
    using vantor::fileio::ProcessorShare;
    const unsigned usable = usableProcessors();
    EXPECT_EQ(processorsForThisThread(), usable);
    {
        const ProcessorShare share(2);
        // With 8 usable processors, a share for 2 inputs gives 4. The share below for 32 inputs
        // would give 0 by division and is raised to 1.
        EXPECT_EQ(processorsForThisThread(), std::max(1u, usable / 2));
        {
            const ProcessorShare all(usable * 4);
            EXPECT_EQ(processorsForThisThread(), 1u);
        }
        unsigned elsewhere = 0;
        // A new thread does not take over the share of the thread that started it. The join comes
        // before the read of elsewhere, so the two threads never touch it at once.
        std::thread([&] { elsewhere = processorsForThisThread(); }).join();
        EXPECT_EQ(elsewhere, usable);
    }
    EXPECT_EQ(processorsForThisThread(), usable);
}

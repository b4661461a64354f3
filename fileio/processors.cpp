/*
 * Works out how many processors the calling thread should use. usableProcessors() takes the
 * smaller of the affinity mask and the control groups' CPU quota. For the quota, quotaFolders()
 * joins the process's groups to their mounts, and quotaProcessors() reads the limits from each
 * group's folder up to its mount point. What cannot be read or parsed counts as no limit, not as
 * an error. ProcessorShare sets a divisor for its own thread, which processorsForThisThread()
 * applies.
 */
#include "fileio/processors.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "fileio/paths.h"

namespace vantor::fileio {

namespace {

// A small file of the system's; empty when it cannot be read.
std::string readSystemFile(const std::string& path) {
    constexpr std::int64_t kMaxSize = 1 << 20;
    IoError error;
    return readWholeFile(path, kMaxSize, error).value_or(std::string());
}

// Its first line, without the line end; none when unreadable or empty.
std::optional<std::string> firstLineOf(const std::string& path) {
    std::string text = readSystemFile(path);
    if (text.empty()) {
        return std::nullopt;
    }
    // Without a line end find() returns npos, the largest value, so min() keeps the whole text.
    text.resize(std::min(text.size(), text.find('\n')));
    return text;
}

// Empty pieces are kept and empty text gives one piece, so callers may use the first without a
// check: "0::/a" split at ':' gives "0", "" and "/a". The pieces point into text, which must
// outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find(separator, at);
        pieces.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) {
            return pieces;
        }
        at = end + 1;
    }
}

std::optional<std::int64_t> numberOf(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number, so "max" and "100 " both give none.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Quota over period, rounded up; 0 for no limit ("max", -1) or nonsense.
unsigned processorsOf(std::optional<std::int64_t> quota, std::optional<std::int64_t> period) {
    if (!quota || !period || *quota <= 0 || *period <= 0) {
        return 0;
    }
    // Adding the period less one rounds up: 150000 over 100000 becomes 249999 / 100000, which is
    // 2.
    return static_cast<unsigned>(std::max<std::int64_t>(1, (*quota + *period - 1) / *period));
}

// A control group's folder and the mount it lies under: the quota of every folder from it up to
// the mount's root applies.
struct QuotaFolder {
    std::string folder;
    // Always a prefix of folder; the walk upwards in quotaProcessors() stops by comparing their
    // lengths.
    std::string mountPoint;
    bool version2 = false;
};

// Where the process's CPU controller lives, from the mount table and its own cgroup lines
// ("0::/path" for v2, "N:cpu,cpuacct:/path" for v1).
std::vector<QuotaFolder> quotaFolders(std::string_view mountinfo, std::string_view cgroup) {
    // Both can be set at once, as a system may mount v1 and v2 hierarchies side by side.
    std::optional<std::string_view> path2;
    std::optional<std::string_view> path1;
    for (const std::string_view line : split(cgroup, '\n')) {
        const std::vector<std::string_view> fields = split(line, ':');
        if (fields.size() < 3) {
            continue;
        }
        // Cut out by length because the path may hold colons itself: in "4:cpu,cpuacct:/a:b"
        // skipping 1 + 11 + 2 characters leaves "/a:b".
        const std::string_view path = line.substr(fields[0].size() + fields[1].size() + 2);
        if (fields[0] == "0" && fields[1].empty()) {
            path2 = path;
        }
        const std::vector<std::string_view> controllers = split(fields[1], ',');
        if (std::find(controllers.begin(), controllers.end(), "cpu") != controllers.end()) {
            path1 = path;
        }
    }
    std::vector<QuotaFolder> folders;
    for (const std::string_view line : split(mountinfo, '\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super
        const std::size_t dash = line.find(" - ");
        if (dash == std::string_view::npos) {
            continue;
        }
        const std::vector<std::string_view> before = split(line.substr(0, dash), ' ');
        const std::vector<std::string_view> after = split(line.substr(dash + 3), ' ');
        if (before.size() < 5 || after.size() < 3) {
            continue;
        }
        const std::string_view root = before[3];
        const std::string_view mountPoint = before[4];
        std::optional<std::string_view> path;
        bool version2 = false;
        if (after[0] == "cgroup2") {
            path = path2;
            version2 = true;
        } else if (after[0] == "cgroup") {
            // Each v1 hierarchy has its own mount, and its super options name the controllers it
            // carries.
            const std::vector<std::string_view> options = split(after[2], ',');
            if (std::find(options.begin(), options.end(), "cpu") != options.end()) {
                path = path1;
            }
        }
        // The group must lie inside what is mounted there (a container sees its own root).
        if (!path || path->substr(0, root.size()) != root) {
            continue;
        }
        // With root "/pod" and path "/pod/app" this leaves "/app". A root of "/" strips nothing,
        // as that slash also begins the path.
        std::string_view inside = path->substr(root == "/" ? 0 : root.size());
        // A path of "/" becomes empty here, so folder equals the mount point and the walk has one
        // step.
        while (!inside.empty() && inside.back() == '/') {
            inside.remove_suffix(1);
        }
        folders.push_back(
            {std::string(mountPoint) + std::string(inside), std::string(mountPoint), version2});
    }
    return folders;
}

unsigned affinityProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The first argument 0 means the calling thread. If the call fails, the hardware's count
    // stands in, and 1 if that is unknown (0).
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

namespace {
// Each thread has its own divisor: a new thread starts at 1 and does not inherit that of the
// thread which started it.
thread_local unsigned t_ways = 1;
}  // namespace

unsigned quotaProcessors(std::string_view mountinfo, std::string_view cgroup,
                         const std::string& root) {
    // 0 stands for no limit found yet, so it must not take part in the comparison below.
    unsigned least = 0;
    for (const QuotaFolder& group : quotaFolders(mountinfo, cgroup)) {
        std::string folder = group.folder;
        for (;;) {
            unsigned allowed = 0;
            if (group.version2) {
                if (const auto line = firstLineOf(root + folder + "/cpu.max")) {
                    const std::vector<std::string_view> fields = split(*line, ' ');
                    // "200000 100000" gives 2; "max 100000" has no number for a quota and gives 0,
                    // no limit.
                    allowed = processorsOf(numberOf(fields[0]),
                                           fields.size() > 1 ? numberOf(fields[1]) : std::nullopt);
                }
            } else {
                const auto quota = firstLineOf(root + folder + "/cpu.cfs_quota_us");
                const auto period = firstLineOf(root + folder + "/cpu.cfs_period_us");
                if (quota && period) {
                    allowed = processorsOf(numberOf(*quota), numberOf(*period));
                }
            }
            // The tightest level wins: 4 in the group's folder and 2 in its parent give 2.
            if (allowed > 0 && (least == 0 || allowed < least)) {
                least = allowed;
            }
            if (folder.size() <= group.mountPoint.size()) {
                break;
            }
            // Drops the last component without cutting into the mount point: "/sys/fs/cgroup/a/b"
            // becomes "/sys/fs/cgroup/a", then "/sys/fs/cgroup", which is still read before the
            // loop ends.
            folder.erase(std::max(folder.rfind('/'), group.mountPoint.size()));
        }
    }
    return least;
}

unsigned usableProcessors() {
    const unsigned affinity = affinityProcessors();
    const unsigned quota = quotaProcessors(readSystemFile("/proc/self/mountinfo"),
                                           readSystemFile("/proc/self/cgroup"), "");
    // A quota of 0 means none, so it is kept out of min(), where it would win.
    return quota > 0 ? std::min(affinity, quota) : affinity;
}

unsigned processorsForThisThread() {
    // 8 processors shared 3 ways give 2 and 4 shared 8 ways give 1, never 0.
    return std::max(1u, usableProcessors() / t_ways);
}

// An inner share replaces the outer one and does not multiply it: 3 within 2 divides by 3, not 6.
// At least 1 is stored, since the value is a divisor.
ProcessorShare::ProcessorShare(unsigned ways) : m_before(t_ways) {
    t_ways = std::max(1u, ways);
}

// Must run on the thread that made the share, and nested shares must end innermost first, or a
// wrong divisor stays behind.
ProcessorShare::~ProcessorShare() {
    t_ways = m_before;
}

}  // namespace vantor::fileio

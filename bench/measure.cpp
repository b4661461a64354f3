// Runs one command and prints its wall time, its peak memory and its exit status on one line:
//   <seconds, 3 decimals> <max RSS in MB, 1 decimal> <exit status, 128 + signal when killed>
// wait4's resource usage is the child's own, so the numbers are the command's and not a shell's.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fileio/unique_fd.h"

namespace {

using vantor::fileio::UniqueFd;

// Statuses of this program itself: once the command has been waited for, main returns 0 and the
// command's own status appears only in the printed line.
constexpr int kMeasureFailed = 125;
constexpr int kCannotExec = 127;

struct Invocation {
    std::string stdinPath;
    std::string stdoutPath;
    std::string stderrPath;
    // The pointers lead into main's argv, so nothing here is owned or freed.
    std::vector<char*> command;  // ends with nullptr
};

int usage() {
    std::fprintf(stderr,
                 "usage: bench_measure [-i IN] [-o OUT] [-e ERR] -- COMMAND [ARG...]\n"
                 "prints: <wall seconds> <max RSS MB> <exit status>\n");
    return kMeasureFailed;
}

// Options are read up to "--" and the rest is the command: "-o out -- ls -l" gives stdoutPath
// "out" and a command of "ls", "-l" and nullptr.
bool parse(int argc, char** argv, Invocation& invocation) {
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        // Each option takes a value, so one in last place is refused before argv[++i] could pick
        // up the null after it.
        if (i + 1 == argc) {
            return false;
        }
        if (arg == "-i") {
            invocation.stdinPath = argv[++i];
        } else if (arg == "-o") {
            invocation.stdoutPath = argv[++i];
        } else if (arg == "-e") {
            invocation.stderrPath = argv[++i];
        } else {
            return false;
        }
    }
    for (; i < argc; ++i) {
        invocation.command.push_back(argv[i]);
    }
    invocation.command.push_back(nullptr);
    // The closing nullptr counts as one, so a size of 1 means that no command was given.
    return invocation.command.size() > 1;
}

// Opened before the fork, so that a bad path is reported here and not from inside the child.
bool openRedirect(const std::string& path, int flags, UniqueFd& fd) {
    // Without a path, fd stays invalid; runChild then skips it and the command inherits that
    // stream.
    if (path.empty()) {
        return true;
    }
    // The descriptor closes itself at exec, while the copy dup2 makes on another number stays open
    // for the command.
    fd.reset(::open(path.c_str(), flags | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        std::fprintf(stderr, "bench_measure: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

double secondsSince(const timespec& start) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and still adds up: from 10.9 s to 12.1 s is 2 - 0.8 =
    // 1.2 s.
    return static_cast<double>(now.tv_sec - start.tv_sec) +
           static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

[[noreturn]] void runChild(const Invocation& invocation, const UniqueFd& in, const UniqueFd& out,
                           const UniqueFd& err) {
    const int redirects[][2] = {
        {in.get(), STDIN_FILENO}, {out.get(), STDOUT_FILENO}, {err.get(), STDERR_FILENO}};
    for (const auto& [from, to] : redirects) {
        if (from >= 0 && ::dup2(from, to) < 0) {
            _exit(kCannotExec);
        }
    }
    ::execvp(invocation.command[0], invocation.command.data());
    // By now stderr may be redirected, so this message lands in the -e file if one was given.
    const std::string message =
        std::string("bench_measure: ") + invocation.command[0] + ": " + std::strerror(errno) + "\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
    // _exit leaves without flushing stdio buffers or running exit handlers that the child copied
    // from its parent.
    _exit(kCannotExec);
}

}  // namespace

int main(int argc, char** argv) {
    Invocation invocation;
    if (!parse(argc, argv, invocation)) {
        return usage();
    }
    UniqueFd in;
    UniqueFd out;
    UniqueFd err;
    // Opening and truncating come before the clock starts, so their cost stays out of the figure.
    if (!openRedirect(invocation.stdinPath, O_RDONLY, in) ||
        !openRedirect(invocation.stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, out) ||
        !openRedirect(invocation.stderrPath, O_WRONLY | O_CREAT | O_TRUNC, err)) {
        return kMeasureFailed;
    }

    // The clock starts before the fork, so the time includes starting the process and the exec.
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = ::fork();
    if (child < 0) {
        std::fprintf(stderr, "bench_measure: cannot start a process: %s\n", std::strerror(errno));
        return kMeasureFailed;
    }
    if (child == 0) {
        runChild(invocation, in, out, err);
    }

    int status = 0;
    rusage usage{};
    // A signal can interrupt the wait while the command still runs; only EINTR is retried.
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "bench_measure: lost the command: %s\n", std::strerror(errno));
            return kMeasureFailed;
        }
    }
    const double seconds = secondsSince(start);
    // A command ended by signal 9 is shown as 137.
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Linux reports ru_maxrss in kilobytes.
    std::printf("%.3f %.1f %d\n", seconds, static_cast<double>(usage.ru_maxrss) / 1024.0,
                exitStatus);
    return 0;
}

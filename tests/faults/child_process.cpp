/*
 * Runs a test body in a forked child, so that dropped rights and a file size limit end with it.
 * The body's result comes back as the exit status, so it must lie between 0 and 255.
 */
#include "tests/faults/child_process.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace vantor::test {

int runInChild(const std::function<int()>& body, ChildLimits limits) {
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        if (limits.unprivileged && ::geteuid() == 0) {
            // The group is changed while the process is still root; after setuid it could not be.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(99);
            }
        }
        if (limits.fileSizeLimit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const auto size = static_cast<rlim_t>(limits.fileSizeLimit);
            struct rlimit limit {
                size, size
            };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void openToEveryone(const std::string& folder) {
    ::chmod(folder.c_str(), 0755);
}

}  // namespace vantor::test

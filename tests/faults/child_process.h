#pragma once

#include <functional>
#include <string>

namespace vantor::test {

struct ChildLimits {
    bool unprivileged = false;  // as root, drop to "nobody" so that folder permissions count
    long fileSizeLimit = -1;    // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored
};

// Runs body in a forked child under the limits; returns its result, or -1 when it did not exit.
int runInChild(const std::function<int()>& body, ChildLimits limits);

// Lets "nobody" reach the files of a test folder.
void openToEveryone(const std::string& folder);

}  // namespace vantor::test

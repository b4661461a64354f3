#pragma once

#include <functional>
#include <string>

namespace vantor::fileio {

// A named temporary file that a replacement has not yet renamed over its target. While one is
// known, SIGINT, SIGTERM and SIGHUP remove it before the process ends, so that no hidden
// half-written file is left behind. The handlers are installed with the first one, for signals
// whose action is still the default (an ignored SIGHUP stays ignored; a program's own handler
// is left alone and unwinds normally, which removes the file as well).
//
// Several threads may make such files at once while a signal arrives in any of them: each file
// is known before it gets its name, and once a signal has arrived no new name is made, so the
// handler, which waits for the names being made at that moment, leaves none of them behind.
class UnfinishedFile {
public:
    UnfinishedFile() = default;
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;
    ~UnfinishedFile() { forget(); }

    // Gives the file the name path: make() creates or links it there and returns 0 or the
    // system's error, which is returned. The name is known before make() runs and forgotten when
    // it fails. Once one of the signals has arrived nothing is made and the result is EINTR; with
    // no room left to know another name, EMFILE. The names are ours alone
    // (".<target>.vantor-unfinished-XXXXXX"), so removing one that make() did not make can only
    // remove another such leftover.
    [[nodiscard]] int create(const std::string& path, const std::function<int()>& make);
    // The file was renamed or removed; a signal leaves the path alone.
    void forget();

private:
    int m_slot = -1;
};

}  // namespace vantor::fileio

#pragma once

#include <string>

namespace vantor::fileio {

// A named temporary file that a replacement has not yet renamed over its target. While one is
// remembered, SIGINT, SIGTERM and SIGHUP remove it before the process ends, so that no hidden
// half-written file is left behind. The handlers are installed with the first one, for signals
// whose action is still the default (an ignored SIGHUP stays ignored; a program's own handler
// is left alone and unwinds normally, which removes the file as well).
class UnfinishedFile {
public:
    UnfinishedFile() = default;
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;
    ~UnfinishedFile() { forget(); }

    // Call before the file is created or linked under path, so that no moment is uncovered. The
    // names are ours alone (".<target>.vantor-unfinished-XXXXXX"), so removing one that a failed
    // creation did not make can only remove another such leftover.
    void remember(const std::string& path);
    // The file was renamed or removed; a signal leaves the path alone.
    void forget();

private:
    int m_slot = -1;
};

}  // namespace vantor::fileio

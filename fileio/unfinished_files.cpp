#include "fileio/unfinished_files.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace vantor::fileio {

namespace {

// A slot is claimed by its owner (Writing), published once its path is whole (Armed), and then
// either released by its owner or taken by a signal handler (Removing); the handler only reads
// Armed slots, so it never sees a half-written path.
enum SlotState : int { kFree, kWriting, kArmed, kRemoving };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

// Enough for every replacement a program runs at once; beyond it a file goes unprotected.
constexpr int kSlots = 64;
Slot g_slots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeUnfinishedFiles(int signal) {
    const int savedErrno = errno;
    for (Slot& slot : g_slots) {
        int expected = kArmed;
        if (slot.state.compare_exchange_strong(expected, kRemoving, std::memory_order_acquire)) {
            ::unlink(slot.path);
        }
    }
    errno = savedErrno;
    // SA_RESETHAND has restored the default action; the signal is blocked until this returns,
    // then ends the process as it would have without us, with the usual exit status.
    ::raise(signal);
}

void installHandlers() {
    for (const int signal : kSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
            current.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = removeUnfinishedFiles;
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals) {
            sigaddset(&action.sa_mask, other);
        }
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

void UnfinishedFile::remember(const std::string& path) {
    static std::once_flag installed;
    std::call_once(installed, installHandlers);
    forget();
    if (path.size() >= PATH_MAX) {
        return;  // no system call could name it anyway
    }
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (g_slots[i].state.compare_exchange_strong(expected, kWriting,
                                                     std::memory_order_acquire)) {
            std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
            g_slots[i].state.store(kArmed, std::memory_order_release);
            m_slot = i;
            return;
        }
    }
}

void UnfinishedFile::forget() {
    if (m_slot < 0) {
        return;
    }
    // If a handler has taken the slot the process is ending; leave it to the handler.
    int expected = kArmed;
    g_slots[m_slot].state.compare_exchange_strong(expected, kFree, std::memory_order_release);
    m_slot = -1;
}

}  // namespace vantor::fileio

#include "fileio/unfinished_files.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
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

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

// Far more than the descriptors a process may hold, and each file holds one. The states lie
// apart from the paths, so that the handler's pass touches one page, not one per slot.
constexpr int kSlots = 1024;
std::atomic<int> g_states[kSlots];
char g_paths[kSlots][PATH_MAX];

// Set by the first signal: from then on no name is made. Names being made count in g_making;
// the handler waits for them, so that each is either known to it or never made.
std::atomic<bool> g_ending{false};
std::atomic<int> g_making{0};
// A name that takes longer than this to make (a file system that hangs) is not waited for.
constexpr long kMakingWaitMilliseconds = 2000;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void waitForNamesBeingMade() {
    const struct timespec step { 0, 1'000'000 };
    for (long waited = 0; g_making.load() > 0 && waited < kMakingWaitMilliseconds; ++waited) {
        ::nanosleep(&step, nullptr);
    }
}

extern "C" void removeUnfinishedFiles(int signal) {
    const int savedErrno = errno;
    g_ending.store(true);
    waitForNamesBeingMade();
    for (int i = 0; i < kSlots; ++i) {
        int expected = kArmed;
        if (g_states[i].compare_exchange_strong(expected, kRemoving, std::memory_order_acquire)) {
            ::unlink(g_paths[i]);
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

// While a name is made, this thread takes none of the signals: the handler, run by another
// thread, waits for the name, which it could not do for a name its own thread is making.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : kSignals) {
            sigaddset(&held, signal);
        }
        ::pthread_sigmask(SIG_BLOCK, &held, &m_saved);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &m_saved, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_saved;
};

int claimSlot(const std::string& path) {
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (g_states[i].compare_exchange_strong(expected, kWriting, std::memory_order_acquire)) {
            std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
            g_states[i].store(kArmed, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

}  // namespace

int UnfinishedFile::create(const std::string& path, const std::function<int()>& make) {
    static std::once_flag installed;
    std::call_once(installed, installHandlers);
    forget();
    if (path.size() >= PATH_MAX) {
        return ENAMETOOLONG;
    }
    const SignalsHeld held;
    // Counted before the flag is read, as the handler sets the flag before it reads the count:
    // one of the two sees the other.
    g_making.fetch_add(1);
    struct Leave {
        ~Leave() { g_making.fetch_sub(1); }
    } leave;
    if (g_ending.load()) {
        return EINTR;
    }
    m_slot = claimSlot(path);
    if (m_slot < 0) {
        return EMFILE;
    }
    const int code = make();
    if (code != 0) {
        forget();
    }
    return code;
}

void UnfinishedFile::forget() {
    if (m_slot < 0) {
        return;
    }
    // If a handler has taken the slot the process is ending; leave it to the handler.
    int expected = kArmed;
    g_states[m_slot].compare_exchange_strong(expected, kFree, std::memory_order_release);
    m_slot = -1;
}

}  // namespace vantor::fileio

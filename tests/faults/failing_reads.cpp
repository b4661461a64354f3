/*
 * Makes reads of one chosen file fail with EIO from a given offset on, to imitate a bad spot on a
 * disk. With the linker's wrap option, calls to read and pread arrive at the __wrap_ functions,
 * which ask allowed how much may be read and pass the rest on to the __real_ ones. A FailingReads
 * object arms this for its lifetime.
 */
#include "tests/faults/failing_reads.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

extern "C" ssize_t __real_read(int fd, void* buffer, std::size_t size);
extern "C" ssize_t __real_pread(int fd, void* buffer, std::size_t size, off_t offset);

namespace {

std::atomic<bool> g_armed{false};
dev_t g_device = 0;
ino_t g_inode = 0;
off_t g_from = 0;

// How many of size bytes at offset may be read: all, fewer up to the bad spot, or -1 for none.
ssize_t allowed(int fd, std::size_t size, off_t offset) {
    struct stat st {};
    // Device and inode identify the file, whatever path or descriptor it was opened by.
    if (!g_armed.load() || ::fstat(fd, &st) != 0 || st.st_dev != g_device || st.st_ino != g_inode) {
        return static_cast<ssize_t>(size);
    }
    if (offset >= g_from) {
        return -1;
    }
    // With g_from at 100, a read of 64 bytes at offset 60 is cut to 40, and the next one, at 100,
    // fails.
    const off_t before = g_from - offset;
    return static_cast<ssize_t>(static_cast<off_t>(size) < before ? static_cast<off_t>(size)
                                                                  : before);
}

}  // namespace

extern "C" ssize_t __wrap_read(int fd, void* buffer, std::size_t size) {
    // read is given no offset, so the descriptor's current position is used.
    const ssize_t may = allowed(fd, size, g_armed.load() ? ::lseek(fd, 0, SEEK_CUR) : 0);
    if (may < 0) {
        errno = EIO;
        return -1;
    }
    return __real_read(fd, buffer, static_cast<std::size_t>(may));
}

extern "C" ssize_t __wrap_pread(int fd, void* buffer, std::size_t size, off_t offset) {
    const ssize_t may = allowed(fd, size, offset);
    if (may < 0) {
        errno = EIO;
        return -1;
    }
    return __real_pread(fd, buffer, static_cast<std::size_t>(may), offset);
}

namespace vantor::test {

FailingReads::FailingReads(const std::string& path, std::int64_t fromOffset) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        g_device = st.st_dev;
        g_inode = st.st_ino;
        g_from = static_cast<off_t>(fromOffset);
        // Arming comes last, so a thread that sees the flag also sees the file and offset set
        // above.
        g_armed = true;
    }
}

FailingReads::~FailingReads() {
    g_armed = false;
}

}  // namespace vantor::test

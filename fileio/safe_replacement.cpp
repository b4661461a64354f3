#include "fileio/safe_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "fileio/file_attributes.h"
#include "fileio/paths.h"

namespace vantor::fileio {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
// How much is copied in one step, and written back to disk at once.
constexpr std::int64_t kCopyStep = 8 << 20;
constexpr const char* kUnfinishedMark = ".vantor-unfinished-";
constexpr std::size_t kRandomLength = 6;
// How often begin() follows a target that was replaced while it waited for the lock.
constexpr int kMaxLockAttempts = 100;

std::uint64_t randomBits() {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) {
        return bits;
    }
    // No entropy yet: the time, the process and a counter still make clashes rare, and a clash
    // only costs another try.
    static std::atomic<std::uint64_t> counter{0};
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    bits = static_cast<std::uint64_t>(now.tv_nsec) ^
           (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
           (static_cast<std::uint64_t>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ull);
    bits ^= bits >> 31;
    bits *= 0xBF58476D1CE4E5B9ull;
    return bits ^ (bits >> 29);
}

// Flushes the folder's new entry to disk. A folder the user may not read cannot be opened to
// flush, and some file systems cannot flush a folder at all; neither is a failure of ours.
int syncFolder(const std::string& folder) {
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        return errno == EACCES ? 0 : errno;
    }
    if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        return errno;
    }
    return 0;
}

// Links an unnamed file under name. Naming through /proc works for every user; the direct way
// needs a privilege, so its refusal must not hide why the first way failed (a name clash, which
// is retried with another name, above all). 0 or the system's error.
int linkUnnamed(int fd, const std::string& name) {
    auto& planned = replacementTestHooks().linkErrors;
    if (!planned.empty()) {
        const int code = planned.front();
        planned.erase(planned.begin());
        if (code != 0) {
            return code;
        }
    }
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    const int first = errno;
    if (first == EEXIST) {
        return EEXIST;
    }
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
        return 0;
    }
    return errno == EEXIST ? EEXIST : first;
}

// Copies size bytes from the start of one file to another, by the kernel where it can.
bool copyWhole(int from, int to, std::int64_t size) {
    off_t in = 0;
    off_t out = 0;
    while (in < size) {
        const ssize_t moved =
            ::copy_file_range(from, &in, to, &out, static_cast<std::size_t>(size - in), 0);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved <= 0) {
            break;
        }
    }
    std::vector<char> chunk(in < size ? kBufferSize : 0);
    while (in < size) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(size - in, kBufferSize));
        const ssize_t got = ::pread(from, chunk.data(), want, in);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (got == 0) {
                errno = EIO;
            }
            return false;
        }
        if (::lseek(to, in, SEEK_SET) < 0 ||
            !writeAll(to, chunk.data(), static_cast<std::size_t>(got))) {
            return false;
        }
        in += got;
    }
    return true;
}

}  // namespace

ReplacementTestHooks& replacementTestHooks() {
    static ReplacementTestHooks hooks;
    return hooks;
}

SafeReplacement::~SafeReplacement() {
    abandon();
}

bool SafeReplacement::fail(const std::string& path, int code) {
    if (!m_error.isSet()) {
        m_error = IoError{path, code == 0 ? EIO : code};
    }
    return false;
}

bool SafeReplacement::failSource(const InputFile& source, int code) {
    m_sourceFailed = m_sourceFailed || !failed();
    return fail(source.path(), code);
}

// Finds the file that will really be replaced and, when it exists, opens it and takes its lock
// unless the caller holds it. A file replaced by another command while this one waited for its
// lock is followed to the new one.
bool SafeReplacement::openExisting(const std::string& targetPath, TargetLock lock,
                                   TargetLink link) {
    const auto deadline = std::chrono::steady_clock::now() + kFileLockWait;
    for (int attempt = 0;; ++attempt) {
        if (link == TargetLink::Refuse) {
            // The open below does not follow a link either, and the rename replaces a link
            // planted after it rather than the file it names.
            m_target = targetPath;
            struct stat st {};
            if (::lstat(targetPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
                return fail(targetPath, kSymbolicLink);
            }
        } else if (const int code = resolveLinks(targetPath, m_target)) {
            m_target = targetPath;
            return fail(targetPath, code);
        }
        struct stat st {};
        if (::stat(m_target.c_str(), &st) != 0) {
            return errno == ENOENT || fail(targetPath, errno);
        }
        if (S_ISDIR(st.st_mode)) {
            return fail(targetPath, EISDIR);
        }
        if (!S_ISREG(st.st_mode)) {
            // A device or a pipe cannot be replaced by renaming a file over it.
            return fail(targetPath, kNotARegularFile);
        }
        // The folder's permission is enough to rename over a file; the user must be able to
        // write the file itself. Opening it changes nothing, and keeps hold of the very file
        // whose identity, owner, attributes and lock count.
        m_existing.reset(
            ::open(m_target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
        if (!m_existing.valid() || ::fstat(m_existing.get(), &st) != 0) {
            return fail(targetPath, errno);
        }
        if (!S_ISREG(st.st_mode)) {
            return fail(targetPath, kNotARegularFile);
        }
        m_identity = FileIdentity{st.st_dev, st.st_ino};
        if (lock == TargetLock::HeldByCaller) {
            return true;
        }
        const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       deadline - std::chrono::steady_clock::now()),
                                   std::chrono::milliseconds(0));
        IoError error;
        switch (lockWhileCurrent(m_existing.get(), m_target, left, error)) {
            case LockResult::Locked:
                return true;
            case LockResult::Failed:
                return fail(targetPath, error.code);
            case LockResult::Busy:
                return fail(targetPath, kFileBusy);
            case LockResult::Replaced:
                if (attempt == kMaxLockAttempts) {
                    return fail(targetPath, kFileBusy);
                }
                m_existing.reset();
                m_identity.reset();
                break;
        }
    }
}

void SafeReplacement::startAgain() {
    abandon();
    m_error = {};
    m_sourceFailed = false;
    m_identity.reset();
    m_replaced = false;
    m_writtenStamp = {};
    m_position = 0;
    m_writeBackFrom = 0;
}

bool SafeReplacement::beginUnnamed(const std::string& folder, const std::string& name) {
    startAgain();
    m_target = name;
    m_unnamed = true;
    m_fd.reset(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!m_fd.valid() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return fail(name, errno);
    }
    if (!m_fd.valid()) {
        m_fd.reset(::memfd_create("vantor-new-file", MFD_CLOEXEC));
    }
    if (!m_fd.valid()) {
        return fail(name, errno);
    }
    m_buffer.reserve(kBufferSize);
    return true;
}

std::optional<InputFile> SafeReplacement::takeUnnamedFile() {
    if (!m_unnamed || !m_replaced || !m_fd.valid()) {
        return std::nullopt;
    }
    return InputFile::adopt(std::move(m_fd), m_target, &m_error);
}

bool SafeReplacement::begin(const std::string& targetPath, TargetLock lock, TargetLink link) {
    startAgain();
    m_unnamed = false;
    if (!openExisting(targetPath, lock, link)) {
        m_existing.reset();
        return false;
    }
    // A new file is created with 0666 so that the kernel applies the umask (or the folder's
    // default ACL) as for any new file; an existing one's mode is set at commit.
    m_createMode = m_identity ? 0600 : 0666;
    // An unnamed file first: if the process dies before the rename, nothing is left behind.
    // Naming it later goes through /proc; without /proc a named temporary file is used.
    if (!replacementTestHooks().namedTemporaryFiles && ::access("/proc/self/fd", F_OK) == 0) {
        m_fd.reset(
            ::open(folderOf(m_target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, m_createMode));
        if (!m_fd.valid() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return fail(targetPath, errno);
        }
    }
    if (!m_fd.valid() && !createNamedFile()) {
        m_error.path = targetPath;
        return false;
    }
    m_buffer.reserve(kBufferSize);
    return true;
}

std::string SafeReplacement::tempName() const {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Long target names are shortened (not inside a UTF-8 character) so the name still fits.
    std::string base = baseNameOf(m_target);
    const std::size_t room = NAME_MAX - 1 - std::strlen(kUnfinishedMark) - kRandomLength;
    if (base.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        base.resize(cut);
    }
    std::string name = folderOf(m_target) + "/." + base + kUnfinishedMark;
    std::uint64_t bits = randomBits();
    for (std::size_t i = 0; i < kRandomLength; ++i) {
        name += kAlphabet[bits % (sizeof kAlphabet - 1)];
        bits /= sizeof kAlphabet - 1;
    }
    return name;
}

// Creates a fresh named temporary file; false with the error set (for the target) on failure.
bool SafeReplacement::createNamedFile() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = tempName();
        int fd = -1;
        const int code = m_unfinished.create(name, [&] {
            fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC,
                        m_createMode);
            return fd >= 0 ? 0 : errno;
        });
        if (code == 0) {
            m_fd.reset(fd);
            m_tempPath = name;
            return true;
        }
        if (code != EEXIST) {
            return fail(m_target, code);
        }
    }
    return fail(m_target, EEXIST);
}

bool SafeReplacement::flushBuffer() {
    if (m_buffer.empty()) {
        return !failed();
    }
    const bool ok = writeAll(m_fd.get(), m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    if (ok) {
        startWriteBack();
    }
    return ok ? !failed() : fail(m_target, errno);
}

bool SafeReplacement::write(const char* data, std::size_t size) {
    if (failed() || !m_fd.valid()) {
        return fail(m_target, EBADF);
    }
    // A large piece goes to the file as it is: copied into the buffer first it would cost a
    // copy as long as the write itself.
    const bool large = size >= kBufferSize / 4;
    if (m_buffer.size() + size > kBufferSize || (large && m_buffer.empty())) {
        if (!flushBuffer()) {
            return false;
        }
        if (large) {
            if (!writeAll(m_fd.get(), data, size)) {
                return fail(m_target, errno);
            }
            m_position += static_cast<std::int64_t>(size);
            startWriteBack();
            return true;
        }
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
    m_position += static_cast<std::int64_t>(size);
    return true;
}

bool SafeReplacement::truncateTo(std::int64_t position) {
    if (failed() || !m_fd.valid() || position < 0 || position > m_position) {
        return fail(m_target, failed() ? m_error.code : EINVAL);
    }
    const auto buffered = static_cast<std::int64_t>(m_buffer.size());
    if (m_position - position <= buffered) {
        m_buffer.resize(static_cast<std::size_t>(buffered - (m_position - position)));
    } else if (!flushBuffer() || ::ftruncate(m_fd.get(), static_cast<off_t>(position)) != 0 ||
               ::lseek(m_fd.get(), static_cast<off_t>(position), SEEK_SET) < 0) {
        return fail(m_target, errno);
    }
    m_position = position;
    m_writeBackFrom = std::min(m_writeBackFrom, position);
    return true;
}

bool SafeReplacement::overwrite(std::int64_t offset, const char* data, std::size_t size) {
    if (failed() || !m_fd.valid() || offset < 0 ||
        offset + static_cast<std::int64_t>(size) > m_position) {
        return fail(m_target, failed() ? m_error.code : EINVAL);
    }
    if (!flushBuffer()) {
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(m_fd.get(), data + done, size - done,
                                     static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return fail(m_target, put < 0 ? errno : EIO);
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool SafeReplacement::writeZeros(std::int64_t count) {
    static const std::vector<char> zeros(64 * 1024, '\0');
    while (count > 0) {
        const auto chunk = static_cast<std::size_t>(
            std::min<std::int64_t>(count, static_cast<std::int64_t>(zeros.size())));
        if (!write(zeros.data(), chunk)) {
            return false;
        }
        count -= static_cast<std::int64_t>(chunk);
    }
    return true;
}

bool SafeReplacement::copyFrom(const InputFile& source, std::int64_t offset, std::int64_t size) {
    if (failed() || !m_fd.valid() || !flushBuffer()) {
        return fail(m_target, EBADF);
    }
    // Small pieces go through the buffer; large ones are copied by the kernel.
    if (size < static_cast<std::int64_t>(kBufferSize / 4)) {
        std::vector<char> piece(static_cast<std::size_t>(size));
        const std::int64_t got = source.readAt(piece.data(), piece.size(), offset);
        if (got != size) {
            return failSource(source, got < 0 ? errno : EIO);
        }
        return write(piece.data(), piece.size());
    }
    off_t in = static_cast<off_t>(offset);
    std::int64_t left = size;
    while (left > 0) {
        const ssize_t moved =
            ::copy_file_range(source.fd(), &in, m_fd.get(), nullptr,
                              static_cast<std::size_t>(std::min<std::int64_t>(left, kCopyStep)), 0);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved <= 0) {
            break;
        }
        left -= moved;
        m_position += moved;
        startWriteBack();
    }
    if (left == 0) {
        return true;
    }
    // Not every file system copies in the kernel (or the source came up short): read and write.
    std::vector<char> chunk(kBufferSize);
    while (left > 0) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(kBufferSize)));
        const std::int64_t got = source.readAt(chunk.data(), want, in);
        if (got <= 0) {
            return failSource(source, got < 0 ? errno : EIO);
        }
        if (!writeAll(m_fd.get(), chunk.data(), static_cast<std::size_t>(got))) {
            return fail(m_target, errno);
        }
        in += static_cast<off_t>(got);
        left -= got;
        m_position += got;
        startWriteBack();
    }
    return true;
}

// Asks the kernel to start writing what has reached the file, a few megabytes at a time, so
// that the disk works while the rest is copied and the flush at the end has little left to do.
// Only a request: its result does not matter, the flush before the rename checks everything.
void SafeReplacement::startWriteBack() {
    const std::int64_t onFile = m_position - static_cast<std::int64_t>(m_buffer.size());
    if (onFile - m_writeBackFrom >= kCopyStep) {
        ::sync_file_range(m_fd.get(), static_cast<off_t>(m_writeBackFrom),
                          static_cast<off_t>(onFile - m_writeBackFrom), SYNC_FILE_RANGE_WRITE);
        m_writeBackFrom = onFile;
    }
}

// Gives the new file what the old one had, then flushes it to disk. The mode comes last: a
// change of owner clears the set-user-ID and set-group-ID bits.
bool SafeReplacement::finishFile() {
    if (m_existing.valid()) {
        struct stat old {};
        if (::fstat(m_existing.get(), &old) != 0) {
            return fail(m_target, errno);
        }
        if (const int code = keepOwner(m_fd.get(), old)) {
            return fail(m_target, code);
        }
        if (const int code = copyExtendedAttributes(m_existing.get(), m_fd.get())) {
            return fail(m_target, code);
        }
        if (::fchmod(m_fd.get(), old.st_mode & 07777) != 0) {
            return fail(m_target, errno);
        }
    }
    if (::fsync(m_fd.get()) != 0) {
        return fail(m_target, errno);
    }
    return true;
}

bool SafeReplacement::commit() {
    return commitChecked(nullptr);
}

bool SafeReplacement::commitIfUnchanged(const FileStamp& stamp) {
    return commitChecked(&stamp);
}

bool SafeReplacement::commitChecked(const FileStamp* stamp) {
    if (failed() || !m_fd.valid()) {
        fail(m_target, EBADF);
        abandon();
        return false;
    }
    if (m_unnamed) {
        m_replaced = flushBuffer();
        return m_replaced;
    }
    // Everything that takes time (the flush above all) comes before the file is named, so that a
    // kill leaves a named file only for the moment of the last check and the rename; and the
    // stamp is checked last of all, so that a change made during the flush is seen.
    bool ok = flushBuffer() && finishFile() && (!m_tempPath.empty() || giveName());
    if (ok && replacementTestHooks().afterFlush) {
        replacementTestHooks().afterFlush();
    }
    if (ok && stamp && stampOf(m_target) != *stamp) {
        ok = fail(m_target, kChangedMeanwhile);
    }
    const auto written = ok ? stampOfOpen(m_fd.get()) : std::nullopt;
    if (ok && !written) {
        ok = fail(m_target, errno);
    }
    if (!ok || ::rename(m_tempPath.c_str(), m_target.c_str()) != 0) {
        fail(m_target, errno);
        abandon();
        return false;
    }
    m_unfinished.forget();
    m_tempPath.clear();
    m_existing.reset();
    m_replaced = true;
    m_writtenStamp = *written;
    // The data is on disk already; a close that fails still leaves the target replaced.
    if (!m_fd.close()) {
        return fail(m_target, errno);
    }
    if (const int code = syncFolder(folderOf(m_target))) {
        return fail(m_target, code);
    }
    return true;
}

// Links the unnamed file into the target's folder under a fresh hidden name, for the rename.
bool SafeReplacement::giveName() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = tempName();
        const int code = m_unfinished.create(name, [&] { return linkUnnamed(m_fd.get(), name); });
        if (code == 0) {
            m_tempPath = name;
            return true;
        }
        if (code == EINTR) {
            return fail(m_target, code);
        }
        if (code != EEXIST) {
            return copyToNamedFile(code);
        }
    }
    return fail(m_target, EEXIST);
}

// Where an unnamed file cannot be named (no /proc links, a file system that refuses), its bytes
// go to a named file instead; if that fails too, the first reason is the one reported.
bool SafeReplacement::copyToNamedFile(int linkError) {
    UniqueFd unnamed(m_fd.release());
    if (!createNamedFile()) {
        m_error = IoError{m_target, linkError};
        return false;
    }
    struct stat st {};
    if (::fstat(unnamed.get(), &st) != 0 || !copyWhole(unnamed.get(), m_fd.get(), st.st_size)) {
        return fail(m_target, linkError);
    }
    if (!finishFile()) {
        m_error.code = linkError;
        return false;
    }
    return true;
}

void SafeReplacement::abandon() {
    m_fd.reset();
    m_existing.reset();
    m_buffer.clear();
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
    m_unfinished.forget();
}

}  // namespace vantor::fileio

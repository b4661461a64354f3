#include "entities/ordered_pieces.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "fileio/processors.h"

namespace vantor::entities {

namespace {

constexpr std::size_t kNoPiece = static_cast<std::size_t>(-1);
// A buffer that held a piece much larger than most is given back once it is written.
constexpr std::size_t kKeptBuffer = std::size_t{1} << 20;

class OrderedPieces {
public:
    OrderedPieces(std::size_t count, std::size_t slots,
                  const std::function<std::string_view(std::size_t, std::string&)>& make)
        : m_count(count), m_make(make), m_slots(slots) {}

    // A maker's loop: the next piece not yet taken, once its slot is free.
    void makePieces() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] {
                return stopped() || m_next >= m_count || m_next < m_written + m_slots.size();
            });
            if (stopped() || m_next >= m_count) {
                return;
            }
            const std::size_t i = m_next++;
            if (!makeUnlocked(i, lock)) {
                return;
            }
        }
    }

    // The caller's loop; false when a piece ran out of memory. The pieces before it are written:
    // makers that took them finish them.
    bool writePieces(const std::function<void(std::string_view)>& write) {
        for (std::size_t i = 0; i < m_count; ++i) {
            Slot& slot = m_slots[i % m_slots.size()];
            {
                std::unique_lock lock(m_mutex);
                // A piece no maker has taken yet is made here rather than waited for.
                if (m_next == i && !makeUnlocked(m_next++, lock)) {
                    return false;
                }
                m_changed.wait(lock, [&] { return m_failedAt <= i || slot.piece == i; });
                if (slot.piece != i) {
                    return false;
                }
            }
            write(slot.buffer);
            if (!slot.extra.empty()) {
                write(slot.extra);
            }
            if (slot.buffer.capacity() > kKeptBuffer) {
                slot.buffer = std::string();
            }
            const std::lock_guard lock(m_mutex);
            slot.piece = kNoPiece;
            ++m_written;
            m_changed.notify_all();
        }
        return true;
    }

    // Makers take no more pieces: the caller writes none.
    void stop() {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

private:
    struct Slot {
        std::string buffer;
        std::string_view extra;
        std::size_t piece = kNoPiece;  // the piece it holds, once made
    };

    // Makes piece i into its slot with the lock released meanwhile; false when it ran out of
    // memory.
    bool makeUnlocked(std::size_t i, std::unique_lock<std::mutex>& lock) {
        Slot& slot = m_slots[i % m_slots.size()];
        lock.unlock();
        bool made = true;
        try {
            slot.buffer.clear();
            slot.extra = m_make(i, slot.buffer);
        } catch (const std::bad_alloc&) {
            made = false;
        }
        lock.lock();
        if (!made) {
            m_failedAt = std::min(m_failedAt, i);
        } else {
            slot.piece = i;
        }
        m_changed.notify_all();
        return made;
    }

    const std::size_t m_count;
    const std::function<std::string_view(std::size_t, std::string&)>& m_make;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_next = 0;             // the next piece to make
    std::size_t m_written = 0;          // pieces written
    std::size_t m_failedAt = kNoPiece;  // the first piece that ran out of memory
    bool m_stopped = false;

    bool stopped() const { return m_stopped || m_failedAt != kNoPiece; }
};

}  // namespace

void writePiecesInOrder(std::size_t count,
                        const std::function<std::string_view(std::size_t, std::string&)>& make,
                        const std::function<void(std::string_view)>& write) {
    // The caller writes and makes what no maker has taken; two slots a maker keep them busy.
    // A maker copies some times faster than the system takes the bytes of a write, so a few
    // keep the writing busy, and hold only a few pieces.
    constexpr std::size_t kMostMakers = 3;
    const std::size_t makers = std::min<std::size_t>(
        {fileio::processorsForThisThread() - 1, count > 0 ? count - 1 : 0, kMostMakers});
    OrderedPieces pieces(count, 2 * makers + 1, make);
    bool written = false;
    {
        std::vector<std::jthread> threads;
        threads.reserve(makers);
        for (std::size_t t = 0; t < makers; ++t) {
            // Fewer makers than asked for (the system's limit on threads) only go slower.
            try {
                threads.emplace_back([&pieces] { pieces.makePieces(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        // Makers waiting for a slot would otherwise wait for ever.
        try {
            written = pieces.writePieces(write);
        } catch (...) {
            pieces.stop();
            throw;
        }
        if (!written) {
            pieces.stop();
        }
    }
    if (!written) {
        throw std::bad_alloc();
    }
}

}  // namespace vantor::entities

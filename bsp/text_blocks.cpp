#include "bsp/text_blocks.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "fileio/processors.h"

namespace vantor::bsp {

namespace {

// One block in the ring: block number turn goes into it once the consumer has freed it.
struct Slot {
    std::int64_t turn = 0;
    bool ready = false;
    bool endsText = false;
    int errorCode = 0;
    TextBlock block;
};

class BlockRing {
public:
    BlockRing(std::int64_t total, const BlockConversion& convert, std::size_t slots)
        : m_total(total),
          m_blocks(static_cast<std::int64_t>((total + kTextBlockSize - 1) / kTextBlockSize)),
          m_convert(convert),
          m_slots(slots) {
        for (std::size_t i = 0; i < slots; ++i) {
            m_slots[i].turn = static_cast<std::int64_t>(i);
        }
    }

    std::int64_t blocks() const { return m_blocks; }

    // A worker: converts the next block nobody has taken, into its slot once that is free.
    void work() {
        std::vector<char> scratch;
        TextBlock block;
        for (;;) {
            std::int64_t k = 0;
            {
                std::lock_guard lock(m_mutex);
                if (m_stop || m_next >= m_blocks) {
                    return;
                }
                k = m_next++;
            }
            int errorCode = 0;
            const bool more = convertOne(k, scratch, block, errorCode);
            std::unique_lock lock(m_mutex);
            Slot& slot = slotOf(k);
            m_changed.wait(lock, [&] { return m_stop || slot.turn == k; });
            if (m_stop) {
                return;
            }
            std::swap(slot.block, block);
            slot.endsText = !more;
            slot.errorCode = errorCode;
            slot.ready = true;
            m_changed.notify_all();
        }
    }

    // The consumer, on the calling thread. With no workers it converts each block itself.
    BlockOutcome consume(const BlockConsumer& consumer, bool alone) {
        BlockOutcome outcome;
        std::vector<char> scratch;
        for (std::int64_t k = 0; k < m_blocks; ++k) {
            Slot& slot = slotOf(k);
            if (alone) {
                slot.endsText = !convertOne(k, scratch, slot.block, slot.errorCode);
            } else {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return slot.ready; });
            }
            outcome.errorCode = slot.errorCode;
            if (outcome.errorCode != 0) {
                break;
            }
            if (!consumer(slot.block)) {
                outcome.stopped = true;
                break;
            }
            if (slot.endsText) {
                break;
            }
            std::lock_guard lock(m_mutex);
            slot.ready = false;
            slot.turn = k + static_cast<std::int64_t>(m_slots.size());
            m_changed.notify_all();
        }
        stop();
        return outcome;
    }

    void stop() {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_changed.notify_all();
    }

private:
    Slot& slotOf(std::int64_t k) {
        return m_slots[static_cast<std::size_t>(k % static_cast<std::int64_t>(m_slots.size()))];
    }

    bool convertOne(std::int64_t k, std::vector<char>& scratch, TextBlock& block, int& errorCode) {
        const std::int64_t offset = k * static_cast<std::int64_t>(kTextBlockSize);
        const auto size = static_cast<std::size_t>(
            std::min<std::int64_t>(m_total - offset, static_cast<std::int64_t>(kTextBlockSize)));
        return m_convert(offset, size, scratch, block, errorCode) && errorCode == 0;
    }

    const std::int64_t m_total;
    const std::int64_t m_blocks;
    const BlockConversion& m_convert;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::int64_t m_next = 0;  // the next block for a worker to take
    bool m_stop = false;
};

}  // namespace

BlockOutcome convertBlocks(std::int64_t total, const BlockConversion& convert,
                           const BlockConsumer& consume) {
    if (total <= 0) {
        return {};
    }
    // Inputs run at once (apply over many maps) share the processors.
    const auto cores = static_cast<std::int64_t>(fileio::processorsForThisThread());
    // The calling thread writes; the others convert, no more of them than there are blocks.
    const auto blocks = static_cast<std::int64_t>((total + kTextBlockSize - 1) / kTextBlockSize);
    const auto workers =
        static_cast<std::size_t>(std::clamp<std::int64_t>(std::min(cores - 1, blocks), 0, 16));
    BlockRing ring(total, convert, std::max<std::size_t>(2 * workers, 1));
    std::vector<std::jthread> threads;
    threads.reserve(workers);
    for (std::size_t i = 0; i < workers && blocks > 1; ++i) {
        // Fewer threads than asked (the system's limit) only means fewer blocks at once.
        try {
            threads.emplace_back([&ring] { ring.work(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    const BlockOutcome outcome = ring.consume(consume, threads.empty());
    ring.stop();
    return outcome;
}

}  // namespace vantor::bsp

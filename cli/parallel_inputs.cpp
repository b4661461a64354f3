/*
 * Runs a numbered set of inputs on several threads while the calling thread hands over results in
 * input order and redraws a progress bar. Workers take the next index from an atomic counter and
 * mark it done under a mutex. The calling thread waits on those marks; it alone draws the bar and
 * calls deliver, so neither needs a lock.
 */
#include "cli/parallel_inputs.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "fileio/processors.h"

namespace vantor::cli {

namespace {
constexpr std::size_t kBarWidth = 30;
// A bar narrower than this tells nothing; the counts alone are shown instead.
constexpr std::size_t kNarrowestBar = 5;
constexpr unsigned kMaxJobs = 1024;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
}  // namespace

// A total of 0 becomes 1, as draw divides by it.
ProgressBar::ProgressBar(std::ostream& terminal, std::string label, std::size_t total,
                         TerminalColumns columns)
    : m_terminal(terminal),
      m_label(std::move(label)),
      m_total(std::max<std::size_t>(total, 1)),
      m_columns(columns) {}

void ProgressBar::draw(std::size_t done) {
    const std::string counts = std::to_string(done) + "/" + std::to_string(m_total);
    const std::size_t columns = m_columns ? m_columns() : 0;
    // A line that reaches the last column makes the terminal wrap.
    const std::size_t room = columns > 0 ? columns - 1 : std::string::npos;
    const std::size_t around = m_label.size() + 4 + counts.size();  // " [", "] "
    std::size_t width = kBarWidth;
    // With the label "verify", 3 of 12 done and 30 columns, room is 29 and around is 14, so the
    // bar shrinks to 15 cells, 3 of them filled. At 18 columns only 3 cells would fit, and the
    // counts stand without a bar.
    if (around + width > room) {
        width = room > around ? room - around : 0;
    }
    std::string line;
    if (width >= kNarrowestBar) {
        const std::size_t filled = width * done / m_total;
        line = m_label + " [" + std::string(filled, '#') + std::string(width - filled, '.') + "] " +
               counts;
    } else {
        line = m_label + " " + counts;
        if (line.size() > room) {
            // Cut from the left, so the counts outlast the label.
            line = line.substr(line.size() - room);
        }
    }
    // The rest of a longer line drawn before, as after the terminal was made narrower.
    const std::size_t drawn = line.size();
    if (const std::size_t old = std::min(m_width, room); drawn < old) {
        line += std::string(old - drawn, ' ');
    }
    // The padding is not counted: those cells are blank already, so clear() need not cover them.
    m_width = drawn;
    m_terminal << '\r' << line;
    m_terminal.flush();
}

void ProgressBar::clear() {
    if (m_width > 0) {
        m_terminal << '\r' << std::string(m_width, ' ') << '\r';
        m_terminal.flush();
        m_width = 0;
    }
}

unsigned defaultJobs() {
    return fileio::usableProcessors();
}

unsigned parseJobs(const std::string& text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxJobs) {
        return 0;
    }
    return value;
}

void forEachInput(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
                  const std::function<void(std::size_t)>& deliver, ProgressBar* progress) {
    std::mutex mutex;
    std::condition_variable doneChanged;
    std::vector<char> done(count, 0);
    std::size_t doneCount = 0;
    std::atomic<std::size_t> next{0};

    // No inputs means no threads, and jobs of 0 counts as 1.
    const std::size_t threadCount = std::min<std::size_t>(std::max(jobs, 1u), count);
    const auto worker = [&] {
        // An input read in parts shares the processors with the others running at once.
        const fileio::ProcessorShare share(static_cast<unsigned>(threadCount));
        for (std::size_t i = next++; i < count; i = next++) {
            work(i);
            const std::lock_guard lock(mutex);
            // Set under the mutex once work(i) has returned, so the thread that sees the mark also
            // sees the result work(i) stored.
            done[i] = 1;
            ++doneCount;
            doneChanged.notify_one();
        }
    };
    // Declared after the state the workers use, so the threads are joined before that state is
    // destroyed.
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < threadCount; ++t) {
        threads.emplace_back(worker);
    }

    std::size_t delivered = 0;
    std::size_t drawn = 0;
    if (progress) {
        progress->draw(0);
    }
    while (delivered < count) {
        std::size_t ready = delivered;
        std::size_t finished = 0;
        {
            std::unique_lock lock(mutex);
            // Waits for the next input in order; the timeout lets the bar move when only later
            // ones finish. With inputs 1 and 2 done but not 0, ready stays 0 and finished is 2;
            // once 0 is done, all three are delivered together.
            doneChanged.wait_for(lock, kRedrawEvery, [&] { return done[delivered] != 0; });
            while (ready < count && done[ready] != 0) {
                ++ready;
            }
            finished = doneCount;
        }
        const bool printing = ready > delivered;
        if (progress && printing) {
            progress->clear();
        }
        // Runs outside the lock, so slow printing does not hold up the workers.
        for (; delivered < ready; ++delivered) {
            deliver(delivered);
        }
        if (progress && delivered < count && (printing || finished != drawn)) {
            progress->draw(finished);
            drawn = finished;
        }
    }
    if (progress) {
        progress->clear();
    }
}

}  // namespace vantor::cli

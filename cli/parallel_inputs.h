#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace vantor::cli {

// The width of the terminal in columns, asked at each redraw so that a resize is followed; 0 when
// it is not known.
using TerminalColumns = std::size_t (*)();

// A bar on a terminal's standard error: "\r" and the bar, drawn over itself; cleared before
// anything else is printed, so results never share its line. The line stays short of the
// terminal's last column, so it never wraps onto a line of its own at each redraw.
class ProgressBar {
public:
    ProgressBar(std::ostream& terminal, std::string label, std::size_t total,
                TerminalColumns columns = nullptr);
    void draw(std::size_t done);
    void clear();

private:
    std::ostream& m_terminal;
    std::string m_label;
    std::size_t m_total;
    TerminalColumns m_columns;
    std::size_t m_width = 0;  // of the last line drawn
};

// Runs work(i) for every input i on up to jobs threads at once, and calls deliver(i) on the
// calling thread for each in input order, as soon as that input and all before it are done. The
// caller keeps each input's result in a slot of its own, which work(i) fills and deliver(i)
// reads. A progress bar, when given, shows how many inputs are done.
void forEachInput(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
                  const std::function<void(std::size_t)>& deliver, ProgressBar* progress);

// The number of inputs run at once when -j is not given: the processors the tool may use.
unsigned defaultJobs();

// Reads -j's value: a whole number from 1 to 1024; 0 when it is not one.
unsigned parseJobs(const std::string& text);

}  // namespace vantor::cli

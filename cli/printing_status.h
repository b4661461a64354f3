#pragma once

#include <ostream>
#include <string>

#include "cli/commands.h"
#include "report/status_sink.h"

namespace vantor::cli {

// Prints each status text on a line of its own as it comes.
class PrintingStatus final : public StatusSink {
public:
    explicit PrintingStatus(std::ostream& out) : m_out(out) {}
    void status(const std::string& text) override { printLine(m_out, text); }

private:
    std::ostream& m_out;
};

}  // namespace vantor::cli

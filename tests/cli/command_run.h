#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace vantor::test {

// What one command line of the tool gave: its status and both streams.
struct CommandRun {
    int status;
    std::string out;
    std::string err;
    // Standard output cut where the tool flushed it; text never flushed is in no piece.
    std::vector<std::string> outFlushes;
};

// Keeps what is written, and the pieces between flushes.
class FlushRecordingBuffer final : public std::stringbuf {
public:
    std::vector<std::string> pieces;

protected:
    int sync() override {
        const std::string all = str();
        if (all.size() > m_flushed) {
            pieces.push_back(all.substr(m_flushed));
            m_flushed = all.size();
        }
        return 0;
    }

private:
    std::size_t m_flushed = 0;
};

// The flags stand for standard output and standard error being a terminal.
inline CommandRun runTool(const cli::Arguments& args, bool outIsTerminal = false,
                          bool errIsTerminal = false) {
    FlushRecordingBuffer outBuffer;
    std::ostream out(&outBuffer);
    std::ostringstream err;
    const int status = cli::runVantorBsp(args, {out, err, outIsTerminal, errIsTerminal});
    return {status, outBuffer.str(), err.str(), outBuffer.pieces};
}

}  // namespace vantor::test

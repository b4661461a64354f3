#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ostream>

#include "cli/commands.h"
#include "cli/fd_output.h"
#include "fileio/io_error.h"

namespace {

constexpr int kOutputLost = 2;

std::size_t standardErrorColumns() {
    winsize size{};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// Under an address-space or data limit (ulimit -v, -d) each thread's malloc arena reserves 64 MB
// of it: the threads that read a large text in parts would use up the limit before the text is
// read. They share as many arenas as a quarter of the limit holds.
void fitArenasToTheMemoryLimit() {
    rlim_t least = RLIM_INFINITY;
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            least = std::min(least, limit.rlim_cur);
        }
    }
    if (least == RLIM_INFINITY) {
        return;
    }
    constexpr rlim_t kArenaReserve = rlim_t{64} << 20;
    const rlim_t arenas = std::clamp<rlim_t>(least / 4 / kArenaReserve, 1, 64);
    ::mallopt(M_ARENA_MAX, static_cast<int>(arenas));
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write then fails with EFBIG and is reported with its reason,
    // instead of the signal ending the tool without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    fitArenasToTheMemoryLimit();

    vantor::cli::FdOutput outBuffer(STDOUT_FILENO, 64 * 1024);
    vantor::cli::FdOutput errBuffer(STDERR_FILENO, 4 * 1024);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    err.setf(std::ios::unitbuf);

    const vantor::cli::Arguments args(argv + 1, argv + argc);
    vantor::cli::CliOutput io{out, err, ::isatty(STDOUT_FILENO) == 1, ::isatty(STDERR_FILENO) == 1};
    io.progressColumns = standardErrorColumns;
    const int status = vantor::cli::runVantorBsp(args, io);
    out.flush();
    if (outBuffer.error() != 0) {
        err << "vantor-bsp: could not write to standard output: "
            << vantor::fileio::systemMessage(outBuffer.error()) << ".\n";
        // The results are lost, whatever the command found: a script must not read "different"
        // or "grammar error" into an output that never arrived.
        return std::max(status, kOutputLost);
    }
    return status;
}

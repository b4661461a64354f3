#include <iostream>

#include "cli/commands.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const vantor::cli::Arguments args(argv + 1, argv + argc);
    const int status = vantor::cli::runVantorBsp(args, {std::cout, std::cerr});
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "vantor-bsp: could not write to standard output.\n";
        return status == 0 ? 1 : status;
    }
    return status;
}

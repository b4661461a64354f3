#include <csignal>

#include "platform/cwinapp.h"

int main(int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past a file-size limit fails with EFBIG instead
    return vantor::platform::AfxWinMain(argc, argv);
}

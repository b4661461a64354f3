#include "platform/cwinapp.h"

int main(int argc, char** argv) {
    return vantor::platform::AfxWinMain(argc, argv);
}

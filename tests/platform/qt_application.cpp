#include "tests/platform/qt_application.h"

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>
#include <QApplication>

namespace vantor::test {
namespace {

std::optional<QApplication>& application() {
    static std::optional<QApplication> app;
    return app;
}

// The application goes after the last test, while Qt's own globals still exist; at exit they
// may already be gone.
class QtApplicationEnvironment : public testing::Environment {
public:
    void TearDown() override { application().reset(); }
};

}  // namespace

void ensureQtApplication() {
    if (application()) {
        return;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "vantor-window-tests";
    static char* argv[] = {name, nullptr};
    application().emplace(argc, argv);
    // Google Test owns the environments it is given.
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
}

}  // namespace vantor::test

#include "tests/platform/qt_application.h"

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/app_settings.h"

namespace vantor::test {
namespace {

std::optional<QApplication>& application() {
    static std::optional<QApplication> app;
    return app;
}

// The settings a test program reads and writes, never the user's.
std::optional<QTemporaryDir>& settingsFolder() {
    static std::optional<QTemporaryDir> folder;
    return folder;
}

// The application goes after the last test, while Qt's own globals still exist; at exit they
// may already be gone.
class QtApplicationEnvironment : public testing::Environment {
public:
    void TearDown() override {
        application().reset();
        settingsFolder().reset();
    }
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
    useScratchSettings();
    // Google Test owns the environments it is given.
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
}

void useScratchSettings() {
    if (!settingsFolder()) {
        settingsFolder().emplace(QDir::tempPath() + QStringLiteral("/vantor-settings-XXXXXX"));
    }
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder()->path());
}

void clearSettings() {
    useScratchSettings();
    platform::openSettings()->clear();
}

}  // namespace vantor::test

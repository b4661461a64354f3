#include "platform/desktop_opener.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <optional>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include "tests/platform/qt_application.h"

namespace vantor::platform {
namespace {

// The opener is looked for on PATH: each case puts one of its own there, ending as told.
class DesktopOpenerTest : public testing::Test {
protected:
    void SetUp() override {
        test::ensureQtApplication();
        m_savedPath = qgetenv("PATH");
        qputenv("PATH", m_bin.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("PATH", m_savedPath); }

    void installOpener(int exitStatus) {
        const std::string path = m_bin.path().toStdString() + "/xdg-open";
        std::ofstream(path) << "#!/bin/sh\nexit " << exitStatus << "\n";
        ::chmod(path.c_str(), 0700);
    }
    // What the opener's end reported, once it ended; none when it reported nothing in time.
    std::optional<std::string> openAndWait(bool* started, int waitMs) {
        std::optional<std::string> failure;
        bool ended = false;
        *started = openWithDesktop("entities.txt", [&](const std::string& what) {
            failure = what;
            ended = true;
        });
        const QDeadlineTimer deadline(waitMs);
        while (!ended && !deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return failure;
    }

    QTemporaryDir m_bin;
    QByteArray m_savedPath;
};

TEST_F(DesktopOpenerTest, AnOpenerThatFailsIsReportedWithWhatFailed) {
    const struct {
        int status;
        std::optional<std::string> failure;
    } cases[] = {
        {0, std::nullopt},
        {3, "xdg-open found no program for this kind of file (exit status 3)"},
        {4, "the program xdg-open started for it failed (exit status 4)"},
    };
    for (const auto& [status, failure] : cases) {
        SCOPED_TRACE(status);
        installOpener(status);
        bool started = false;
        // A failure is waited for; a success has nothing to say, so a short look is enough.
        EXPECT_EQ(openAndWait(&started, failure ? 5000 : 300), failure);
        EXPECT_TRUE(started);
    }
}

}  // namespace
}  // namespace vantor::platform

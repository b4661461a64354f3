#include "tests/controls/qt_test_environment.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QPalette>
#include <array>

namespace vantor::test {

namespace {

// One application for the whole program, on the offscreen platform unless one was asked for.
// Its palette gives every system colour the painting uses a colour of its own, so that the
// recording device context can name them.
class QtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        m_app = std::make_unique<QApplication>(m_argc, m_argv.data());
        QPalette palette = QApplication::palette();
        const auto set = [&](QPalette::ColorRole role, QColor colour) {
            palette.setColor(QPalette::All, role, colour);
        };
        set(QPalette::Base, QColor(250, 250, 250));
        set(QPalette::Text, QColor(10, 10, 10));
        set(QPalette::Highlight, QColor(40, 80, 200));
        set(QPalette::HighlightedText, QColor(255, 255, 240));
        set(QPalette::ToolTipBase, QColor(255, 255, 200));
        set(QPalette::WindowText, QColor(0, 0, 0));
        QApplication::setPalette(palette);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "controls_tests";
    std::array<char*, 2> m_argv{m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

bool focusWindow(QWidget& window, QWidget& focus) {
    window.show();
    window.activateWindow();
    focus.setFocus();
    QElapsedTimer timer;
    timer.start();
    while (QApplication::focusWidget() != &focus && timer.elapsed() < 2000) {
        QApplication::processEvents();
    }
    return QApplication::focusWidget() == &focus;
}

}  // namespace vantor::test

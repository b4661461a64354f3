/*
 * Checks a dialog class built on Qt from a template: its layout, its modal life cycle, its
 * keyboard handling and the notifications its controls send. A scripted desktop stands in for the
 * user, running a callback where a modal dialog would wait for input. The test dialog logs its
 * handlers in calls, so the tests can compare the order of events as well as the results.
 */
#include "platform/cdialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/dialog_units.h"
#include "platform/scripted_desktop.h"
#include "tests/platform/qt_application.h"
#include "tests/platform/test_dialog.h"

namespace vantor::platform {
namespace {

using test::TestDialog;

class DialogTest : public testing::Test {
protected:
    void SetUp() override { test::ensureQtApplication(); }

    ScriptedDesktop m_desktop;
    DesktopScope m_scope{m_desktop};
    TestDialog m_dialog;
};

TEST_F(DialogTest, BuildsTheTemplateInDialogUnitsOfItsFont) {
    ASSERT_TRUE(m_dialog.Create());
    QDialog* window = m_dialog.GetSafeHwnd();
    const DialogBaseUnits units = DialogBaseUnits::of(window->font());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Test Dialog"));
    EXPECT_EQ(window->size(), units.toPixels(200, 100));
    EXPECT_EQ(m_dialog.GetDlgItem(TestDialog::kEdit)->geometry(),
              units.toPixels(DialogRect{10, 10, 100, 14}));
    EXPECT_TRUE(qobject_cast<QPushButton*>(m_dialog.GetDlgItem(IDOK))->isDefault());
    EXPECT_FALSE(m_dialog.GetDlgItem(TestDialog::kDisabledButton)->isEnabled());
    EXPECT_FALSE(m_dialog.m_btnDisabled.IsWindowEnabled());
    EXPECT_TRUE(
        qobject_cast<QLineEdit*>(m_dialog.GetDlgItem(TestDialog::kReadOnlyEdit))->isReadOnly());
    EXPECT_FALSE(qobject_cast<QLineEdit*>(m_dialog.GetDlgItem(TestDialog::kEdit))->isReadOnly());
    EXPECT_EQ(qobject_cast<QPushButton*>(m_dialog.GetDlgItem(TestDialog::kButton))->text(),
              QStringLiteral("&Press"));
    const auto labels = window->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("A & B"));
    // An ID that no control has gives null.
    EXPECT_EQ(m_dialog.GetDlgItem(999), nullptr);
}

TEST_F(DialogTest, GroupBoxStaysBeneathTheControlsItFrames) {
    ASSERT_TRUE(m_dialog.Create());
    QWidget* edit = m_dialog.GetDlgItem(TestDialog::kEdit);
    // childAt() returns the topmost child at a point, so a group box stacked above the edit would
    // be found in its place and would take its mouse clicks.
    EXPECT_EQ(m_dialog.GetSafeHwnd()->childAt(edit->geometry().center()), edit);
}

TEST_F(DialogTest, DoModalInitialisesThenRunsThenDestroysTheWindow) {
    // QPointer becomes null when the dialog object is deleted, which is how the test sees that
    // DoModal() destroyed the window.
    QPointer<QDialog> seen;
    m_desktop.answerModal([&](QDialog& window) {
        seen = &window;
        m_dialog.calls.emplace_back("modal");
        return IDCANCEL;
    });
    EXPECT_EQ(m_dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(m_dialog.calls, (std::vector<std::string>{"init", "modal"}));
    EXPECT_TRUE(seen.isNull());
    EXPECT_EQ(m_dialog.GetSafeHwnd(), nullptr);
    ASSERT_EQ(m_desktop.modalRuns.size(), 1u);
    EXPECT_EQ(m_desktop.modalRuns[0].caption, "Test Dialog");
}

TEST_F(DialogTest, OkReadsTheFieldsBackAndEndsWithIdok) {
    m_dialog.m_strEdit = "before";
    m_desktop.answerModal([&](QDialog& window) {
        // Controls carry the object name "control" followed by their ID, so a callback that has
        // only the window can find them.
        auto* edit = window.findChild<QLineEdit*>(QStringLiteral("control10"));
        edit->setText(QStringLiteral("typed"));
        window.findChild<QPushButton*>(QStringLiteral("control1"))->click();
        // The click has already ended the dialog, so DoModal() returns IDOK and not this 0.
        return 0;
    });
    EXPECT_EQ(m_dialog.DoModal(), IDOK);
    EXPECT_EQ(m_dialog.m_strEdit, "typed");
    EXPECT_EQ(m_dialog.calls.back(), "ok");
}

TEST_F(DialogTest, EnterInAFieldPressesTheDefaultButtonAndEscapeCancels) {
    struct Case {
        int control;
        Qt::Key key;
        int result;
    };
    for (const Case& c : {Case{TestDialog::kEdit, Qt::Key_Return, IDOK},
                          Case{TestDialog::kReadOnlyEdit, Qt::Key_Enter, IDOK},
                          Case{TestDialog::kCombo, Qt::Key_Return, IDOK},
                          Case{TestDialog::kEdit, Qt::Key_Escape, IDCANCEL}}) {
        SCOPED_TRACE(testing::Message() << "control " << c.control << " key " << c.key);
        // Each case gets a fresh window, so no result or focus carries over from the case before.
        ASSERT_TRUE(m_dialog.Create());
        QDialog* window = m_dialog.GetSafeHwnd();
        QApplication::setActiveWindow(window);
        QWidget* field = m_dialog.GetDlgItem(c.control);
        field->setFocus();
        // Sent to the widget that holds the focus, as a real key press would be, which need not be
        // the field itself.
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_EQ(m_dialog.ModalResult(), c.result);
        m_dialog.DestroyWindow();
    }
}

TEST_F(DialogTest, ControlsSendTheirNotificationsToTheDialog) {
    ASSERT_TRUE(m_dialog.Create());
    QDialog* window = m_dialog.GetSafeHwnd();
    // Focus moves between widgets only in the active window, and the edit's notification depends
    // on losing the focus.
    QApplication::setActiveWindow(window);
    qobject_cast<QPushButton*>(m_dialog.GetDlgItem(TestDialog::kButton))->click();
    m_dialog.GetDlgItem(TestDialog::kEdit)->setFocus();
    m_dialog.GetDlgItem(TestDialog::kButton)->setFocus();
    auto* combo = qobject_cast<QComboBox*>(m_dialog.GetDlgItem(TestDialog::kCombo));
    QTest::keyClicks(combo->lineEdit(), "x");
    combo->setEditText(QStringLiteral("set by the program"));
    // The click gives 13/0, moving the focus off the edit gives 10/512, and the typed character
    // gives 12/5. Text set by setEditText() adds no entry, so only the user's typing notifies the
    // dialog.
    EXPECT_EQ(m_dialog.calls,
              (std::vector<std::string>{"init", "command 13/0", "command 10/512", "command 12/5"}));
}

}  // namespace
}  // namespace vantor::platform

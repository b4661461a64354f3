/*
 * Checks the transfer of values between a dialog's members and its Qt controls. UpdateData(FALSE)
 * fills the controls from the members and UpdateData(TRUE) reads them back, so most tests set one
 * side, call it and look at the other. The fixture creates the dialog first, because the controls
 * exist only while its window does.
 */
#include "platform/data_exchange.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "platform/combo_items.h"
#include "platform/scripted_desktop.h"
#include "tests/platform/qt_application.h"
#include "tests/platform/test_dialog.h"

namespace vantor::platform {
namespace {

using test::TestDialog;

class DataExchangeTest : public testing::Test {
protected:
    void SetUp() override {
        test::ensureQtApplication();
        ASSERT_TRUE(m_dialog.Create());
        m_combo = qobject_cast<QComboBox*>(m_dialog.GetDlgItem(TestDialog::kCombo));
        m_edit = qobject_cast<QLineEdit*>(m_dialog.GetDlgItem(TestDialog::kEdit));
    }

    ScriptedDesktop m_desktop;
    // Built from m_desktop, so it must be declared after it; being declared before m_dialog, it
    // also outlives the dialog.
    DesktopScope m_scope{m_desktop};
    TestDialog m_dialog;
    QComboBox* m_combo = nullptr;
    QLineEdit* m_edit = nullptr;
};

TEST_F(DataExchangeTest, TextGoesIntoTheFieldAndTypedTextComesBack) {
    m_dialog.m_strEdit = "/maps/dm.bsp";
    m_dialog.UpdateData(FALSE);
    EXPECT_EQ(m_edit->text(), QStringLiteral("/maps/dm.bsp"));
    m_edit->setText(QStringLiteral("/maps/other.bsp"));
    m_dialog.UpdateData(TRUE);
    EXPECT_EQ(m_dialog.m_strEdit, "/maps/other.bsp");
}

TEST_F(DataExchangeTest, BytesTheLocaleCannotShowSurviveARoundTrip) {
    // 0xE9 followed by 0xFF is not valid UTF-8, so a plain conversion to QString and back would
    // lose these bytes.
    const std::string bytes = "/maps/caf\xe9\xff.bsp";
    m_dialog.m_strEdit = bytes;
    m_dialog.m_strCombo = bytes;
    m_dialog.UpdateData(FALSE);
    m_dialog.UpdateData(TRUE);
    EXPECT_EQ(m_dialog.m_strEdit, bytes);
    EXPECT_EQ(m_dialog.m_strCombo, bytes);
}

TEST_F(DataExchangeTest, ComboSelectsTheFirstEntryBeginningWithTheTextIgnoringCase) {
    for (const char* entry : {"light", "info_null", "Info_player_start"}) {
        addComboItem(*m_combo, entry);
    }
    struct Case {
        const char* text;
        int selected;
        const char* shown;
    };
    // INFO begins entries 1 and 2, and the lower index wins; info_p rules out info_null and
    // reaches entry 2. Text that begins no entry is still shown, with nothing selected.
    const Case cases[] = {
        {"INFO", 1, "info_null"},
        {"info_p", 2, "Info_player_start"},
        // The empty text would begin every entry: it chooses none.
        {"", -1, ""},
        {"worldspawn", -1, "worldspawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Clears the selection of the previous case, so that it cannot pass for the result of this
        // one.
        m_combo->setCurrentIndex(-1);
        m_dialog.m_strCombo = c.text;
        m_dialog.UpdateData(FALSE);
        EXPECT_EQ(m_combo->currentIndex(), c.selected);
        EXPECT_EQ(m_combo->currentText(), QString::fromLatin1(c.shown));
    }
}

TEST_F(DataExchangeTest, ComboGivesBackTheEditTextOrTheSelectedEntrysBytes) {
    addComboItem(*m_combo, "caf\xe9");
    m_combo->setCurrentIndex(0);
    m_dialog.UpdateData(TRUE);
    EXPECT_EQ(m_dialog.m_strCombo, "caf\xe9");
    // The typed text matches no entry, so it must replace the bytes of the entry selected before.
    m_combo->setEditText(QStringLiteral("typed_name"));
    m_dialog.UpdateData(TRUE);
    EXPECT_EQ(m_dialog.m_strCombo, "typed_name");
}

TEST_F(DataExchangeTest, ControlObjectsWorkOnlyWhileBound) {
    EXPECT_FALSE(m_dialog.m_btnDisabled.IsWindowEnabled());
    m_dialog.m_btnDisabled.EnableWindow(TRUE);
    EXPECT_TRUE(m_dialog.GetDlgItem(TestDialog::kDisabledButton)->isEnabled());
    m_dialog.DestroyWindow();
    // Destroying the window unbinds the control object, and EnableWindow then returns FALSE.
    EXPECT_EQ(m_dialog.m_btnDisabled.GetSafeHwnd(), nullptr);
    EXPECT_EQ(m_dialog.m_btnDisabled.EnableWindow(TRUE), FALSE);
}

}  // namespace
}  // namespace vantor::platform

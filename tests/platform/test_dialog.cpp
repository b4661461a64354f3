/*
 * Lays out a fixed dialog template and gives it a dialog class whose overrides append to one
 * shared call log and then hand on to CDialog. Because the entries land in a single vector, a test
 * can check the order of the calls as well as their number. The data exchange ties three strings
 * to the edit, read-only and combo controls.
 */
#include "tests/platform/test_dialog.h"

namespace vantor::test {
namespace {

using namespace vantor::platform;
using K = ControlKind;

// By the Win32 text convention, "&Press" marks P as the mnemonic and "A && B" stands for the text
// "A & B".
constexpr ControlTemplate kControls[] = {
    {IDOK, K::PushButton, "OK", {150, 80, 40, 14}, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDC_STATIC, K::GroupBox, "Group", {2, 2, 196, 60}, 0},
    {TestDialog::kEdit, K::EditField, "", {10, 10, 100, 14}, ES_AUTOHSCROLL | WS_TABSTOP},
    {TestDialog::kReadOnlyEdit, K::EditField, "", {10, 28, 100, 14}, ES_READONLY | WS_TABSTOP},
    {TestDialog::kCombo, K::ComboBox, "", {10, 44, 100, 60}, CBS_DROPDOWN | WS_TABSTOP},
    {TestDialog::kButton, K::PushButton, "&Press", {120, 10, 40, 14}, WS_TABSTOP},
    {TestDialog::kDisabledButton, K::PushButton, "Off", {120, 28, 40, 14}, WS_DISABLED},
    {IDC_STATIC, K::Label, "A && B", {120, 46, 40, 8}, 0},
};

constexpr DialogTemplate kTemplate{7, "Test Dialog",         200, 100,      "MS Sans Serif",
                                   8, WS_POPUP | WS_CAPTION, 0,   kControls};

}  // namespace

TestDialog::TestDialog() : CDialog(kTemplate) {}

bool TestDialog::OnCommand(int id, int notification) {
    // Logged before the base class acts, so entries added during that call come later; id 13 with
    // notification 0 reads "command 13/0".
    calls.push_back("command " + std::to_string(id) + "/" + std::to_string(notification));
    return CDialog::OnCommand(id, notification);
}

void TestDialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, kDisabledButton, m_btnDisabled);
    DDX_Text(pDX, kEdit, m_strEdit);
    DDX_Text(pDX, kReadOnlyEdit, m_strReadOnly);
    DDX_CBString(pDX, kCombo, m_strCombo);
}

BOOL TestDialog::OnInitDialog() {
    calls.emplace_back("init");
    return CDialog::OnInitDialog();
}

void TestDialog::OnOK() {
    calls.emplace_back("ok");
    CDialog::OnOK();
}

}  // namespace vantor::test

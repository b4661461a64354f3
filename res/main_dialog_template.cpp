/*
 * Holds the main window as constant data: a few shared style sets, one row per control, and a
 * static template that joins them to the title, size and font. The rows also fix the window's
 * first state, since controls that need a chosen file start disabled and wait for the window's
 * code to enable them. Callers read the template through a reference and cannot change it.
 */
#include "res/dialog_templates.h"
#include "res/resource.h"

namespace vantor::res {
namespace {

using namespace vantor::platform;
using K = ControlKind;

constexpr UINT kButton = WS_TABSTOP;
// For buttons that have nothing to work on until a file is chosen. The Browse and Refresh buttons
// use kButton instead, so that the user can begin.
constexpr UINT kDisabledButton = WS_TABSTOP | WS_DISABLED;
// Shows text that the program sets. The tab stop stays, so the user can still reach the field and
// copy a long path from it.
constexpr UINT kReadOnlyField = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP;

// Rows do not follow the screen from top to bottom: EXIT comes first but sits at the lower right.
// The new file's path is the one edit field without ES_READONLY, because the user may type there.
// The combo box's height of 134 includes its dropped list, which is why 103 + 134 = 237 may pass
// the dialog's height of 141.
constexpr ControlTemplate kControls[] = {
    {IDOK, K::PushButton, "EXIT", {560, 125, 25, 14}, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDC_STATIC, K::Label, "Filepath", {10, 16, 26, 8}, 0},
    {IDC_BSP_PATH, K::EditField, "", {39, 14, 507, 14}, kReadOnlyField},
    {IDC_BROWSE_BSP, K::PushButton, "Browse", {549, 14, 32, 14}, kButton},
    {IDC_STATIC, K::GroupBox, "Original BSP File", {3, 4, 583, 46}, 0},
    {IDC_EXTRACT_ENTITIES, K::PushButton, "Extract Entities", {39, 30, 56, 14}, kDisabledButton},
    {IDC_STATIC, K::GroupBox, "New BSP File", {4, 54, 582, 67}, 0},
    {IDC_STATIC, K::Label, "Filepath", {10, 67, 26, 8}, 0},
    {IDC_NEW_BSP_PATH,
     K::EditField,
     "",
     {39, 65, 505, 14},
     ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {IDC_INSERT_ENTITIES, K::PushButton, "Insert Entities", {143, 102, 56, 14}, kDisabledButton},
    {IDC_STATIC, K::Label, "Entities FilePath", {8, 88, 51, 8}, 0},
    {IDC_ENTITIES_PATH, K::EditField, "", {61, 86, 483, 14}, kReadOnlyField},
    {IDC_BROWSE_ENTITIES, K::PushButton, "Browse", {547, 86, 32, 14}, kButton},
    {IDC_VIEW_ENTITIES, K::PushButton, "View Entities", {61, 102, 49, 14}, kDisabledButton},
    {IDC_STATIC, K::Label, "Status", {4, 127, 21, 8}, 0},
    {IDC_STATUS, K::EditField, "", {27, 124, 529, 14}, kReadOnlyField},
    {IDC_VERIFY, K::PushButton, "Verify", {114, 102, 26, 14}, kDisabledButton},
    {IDC_VERIFY_ENTITIES, K::PushButton, "Verify Entities", {98, 30, 51, 14}, kDisabledButton},
    {IDC_STATIC, K::Label, "Entity Classname", {221, 105, 54, 8}, 0},
    {IDC_PURGE, K::PushButton, "<< Purge", {479, 102, 38, 14}, kDisabledButton},
    {IDC_CLASSNAMES,
     K::ComboBox,
     "",
     {277, 103, 199, 134},
     CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | CBS_AUTOHSCROLL | WS_VSCROLL |
         WS_TABSTOP | WS_DISABLED},
    {IDC_REFRESH, K::PushButton, "Refresh", {519, 102, 34, 14}, kButton},
};

// The version in the title also stands in the About box's first label, so a new version means
// changing both. WS_EX_APPWINDOW is set for this dialog and not for the other two, as it is the
// program's main window.
constexpr DialogTemplate kDialog{IDD_BSPEDITOR_DIALOG,
                                 "Vantor BSP Editor V1.2r",
                                 589,
                                 141,
                                 "MS Sans Serif",
                                 8,
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                 WS_EX_APPWINDOW,
                                 kControls};

}  // namespace

const DialogTemplate& mainDialogTemplate() {
    return kDialog;
}

}  // namespace vantor::res

/*
 * Holds the entity viewer's window as constant data: a tree that fills most of it, a path field
 * above and an Exit button at the right. The rows feed one static template, which callers read
 * through a reference that stays valid for the whole run.
 */
#include "res/dialog_templates.h"
#include "res/resource.h"

namespace vantor::res {
namespace {

using namespace vantor::platform;
using K = ControlKind;

// The tree ends at 3 + 448 = 451, which leaves the Exit button its column from 455 to 475 inside
// the width of 478. Widening the tree means moving the button and the dialog's edge too. The path
// field is read-only but keeps its tab stop, so its text can still be selected and copied.
constexpr ControlTemplate kControls[] = {
    {IDOK, K::PushButton, "Exit", {455, 315, 20, 14}, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDC_ENTITY_TREE,
     K::TreeView,
     "",
     {3, 18, 448, 310},
     TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_TRACKSELECT |
         TVS_INFOTIP | TVS_FULLROWSELECT | TVS_DISABLEDRAGDROP | WS_BORDER | WS_TABSTOP},
    {IDC_STATIC, K::Label, "BSP:", {4, 4, 17, 8}, 0},
    {IDC_ENTITY_BSP_PATH,
     K::EditField,
     "",
     {22, 1, 430, 14},
     ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP},
};

constexpr DialogTemplate kDialog{IDD_ENTITYVIEW,
                                 "BSP Entities",
                                 478,
                                 333,
                                 "MS Sans Serif",
                                 8,
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                 0,
                                 kControls};

}  // namespace

const DialogTemplate& entityViewDialogTemplate() {
    return kDialog;
}

}  // namespace vantor::res

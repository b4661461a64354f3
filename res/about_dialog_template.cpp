/*
 * Holds the About box as constant data: one row per control, and a template that joins the rows to
 * the title, size, font and window styles. Callers get a reference to the one static template, so
 * it stays valid for the whole run and nothing is built on request.
 */
#include "res/dialog_templates.h"
#include "res/resource.h"

namespace vantor::res {
namespace {

using namespace vantor::platform;
using K = ControlKind;

// Each rectangle is x, y, width and height and has to fit the dialog's 215 by 52: the last label
// ends at 125 + 88 = 213. The labels share IDC_STATIC, so none can be found by its id.
constexpr ControlTemplate kControls[] = {
    {IDC_STATIC, K::Label, "Vantor BSP Editor Version 1.2r", {6, 7, 119, 8}, SS_NOPREFIX},
    {IDOK, K::PushButton, "Close", {145, 12, 26, 14}, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
    {IDC_STATIC, K::Label, "Entity lumps of BSP maps, edited", {6, 23, 119, 8}, 0},
    {IDC_STATIC, K::Label, "Made for map makers", {6, 38, 119, 8}, 0},
    {IDC_STATIC, K::Label, "Free to use and share", {125, 38, 88, 8}, 0},
};

constexpr DialogTemplate kDialog{IDD_ABOUTBOX,
                                 "About VantorBSPEditor",
                                 215,
                                 52,
                                 "MS Sans Serif",
                                 8,
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                 0,
                                 kControls};

}  // namespace

const DialogTemplate& aboutDialogTemplate() {
    return kDialog;
}

}  // namespace vantor::res

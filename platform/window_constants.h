#pragma once

// The dialog framework's and the windowing system's numbers that the windows use, named once.
// The painting numbers (and WS_POPUP, WS_BORDER, SW_HIDE) live in draw_constants.h.

#include <cstdint>

#include "platform/draw_constants.h"

namespace vantor::platform {

using BOOL = int;
inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;
using INT_PTR = std::intptr_t;
using UINT = unsigned;

// Message box types and results.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
inline constexpr UINT MB_ICONMASK = 0x000000F0;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Show commands of the shell's open.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;

// File-open dialog flags.
inline constexpr UINT OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr UINT OFN_HIDEREADONLY = 0x00000004;

// System commands: the low four bits belong to the system.
inline constexpr UINT SC_COMMAND_MASK = 0xFFF0;

// Control notifications.
inline constexpr int BN_CLICKED = 0;
inline constexpr int CBN_EDITCHANGE = 5;
inline constexpr int EN_KILLFOCUS = 0x0200;

// Window styles.
inline constexpr UINT WS_CAPTION = 0x00C00000;
inline constexpr UINT WS_SYSMENU = 0x00080000;
inline constexpr UINT WS_VSCROLL = 0x00200000;
inline constexpr UINT WS_DISABLED = 0x08000000;
inline constexpr UINT WS_TABSTOP = 0x00010000;
inline constexpr UINT WS_GROUP = 0x00020000;
inline constexpr UINT WS_EX_APPWINDOW = 0x00040000;
inline constexpr UINT DS_MODALFRAME = 0x00000080;

// Push buttons.
inline constexpr UINT BS_DEFPUSHBUTTON = 0x00000001;

// Edit fields.
inline constexpr UINT ES_AUTOHSCROLL = 0x00000080;
inline constexpr UINT ES_READONLY = 0x00000800;

// Static texts.
inline constexpr UINT SS_NOPREFIX = 0x00000080;

// Combo boxes.
inline constexpr UINT CBS_DROPDOWN = 0x00000002;
inline constexpr UINT CBS_OWNERDRAWFIXED = 0x00000010;
inline constexpr UINT CBS_AUTOHSCROLL = 0x00000040;
inline constexpr UINT CBS_SORT = 0x00000100;
inline constexpr UINT CBS_HASSTRINGS = 0x00000200;

// Tree views.
inline constexpr UINT TVS_HASBUTTONS = 0x0001;
inline constexpr UINT TVS_HASLINES = 0x0002;
inline constexpr UINT TVS_LINESATROOT = 0x0004;
inline constexpr UINT TVS_DISABLEDRAGDROP = 0x0010;
inline constexpr UINT TVS_SHOWSELALWAYS = 0x0020;
inline constexpr UINT TVS_TRACKSELECT = 0x0200;
inline constexpr UINT TVS_INFOTIP = 0x0800;
inline constexpr UINT TVS_FULLROWSELECT = 0x1000;

}  // namespace vantor::platform

#pragma once

// The windowing system's numbers that the painting and the combo box protocol use, named once.

namespace vantor::platform {

// Owner-draw item state (DRAWITEMSTRUCT::itemState).
inline constexpr unsigned ODS_SELECTED = 0x0001;
inline constexpr unsigned ODS_DISABLED = 0x0004;
inline constexpr unsigned ODS_FOCUS = 0x0010;

// Owner-draw action (DRAWITEMSTRUCT::itemAction).
inline constexpr unsigned ODA_DRAWENTIRE = 0x0001;
inline constexpr unsigned ODA_SELECT = 0x0002;
inline constexpr unsigned ODA_FOCUS = 0x0004;

// DrawText format flags.
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_BOTTOM = 0x0008;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_EXPANDTABS = 0x0040;
inline constexpr unsigned DT_NOCLIP = 0x0100;
inline constexpr unsigned DT_NOPREFIX = 0x0800;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;
// One left-aligned line centred between top and bottom, not clipped, "&" shown as itself (0x924):
// how the combo box writes its cells and the title tip its text.
inline constexpr unsigned kOneLineTextFormat =
    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;

// DrawEdge edges and borders.
inline constexpr unsigned BDR_RAISEDOUTER = 0x0001;
inline constexpr unsigned BDR_SUNKENOUTER = 0x0002;
inline constexpr unsigned BDR_RAISEDINNER = 0x0004;
inline constexpr unsigned BDR_SUNKENINNER = 0x0008;
inline constexpr unsigned EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;  // 6
inline constexpr unsigned BF_LEFT = 0x0001;
inline constexpr unsigned BF_TOP = 0x0002;
inline constexpr unsigned BF_RIGHT = 0x0004;
inline constexpr unsigned BF_BOTTOM = 0x0008;
inline constexpr unsigned BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;  // 0xF

// DrawFrameControl type and state.
inline constexpr unsigned DFC_BUTTON = 4;
inline constexpr unsigned DFCS_BUTTONCHECK = 0x0000;
inline constexpr unsigned DFCS_CHECKED = 0x0400;

// Bounds accumulation (GetBoundsRect, SetBoundsRect).
inline constexpr unsigned DCB_RESET = 0x0001;
inline constexpr unsigned DCB_SET = 0x0003;
inline constexpr unsigned DCB_ENABLE = 0x0004;
inline constexpr unsigned DCB_DISABLE = 0x0008;

// System colour indexes (GetSysColor).
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;

// Combo box messages and their error result.
inline constexpr unsigned CB_ADDSTRING = 0x0143;
inline constexpr unsigned CB_GETCOUNT = 0x0146;
inline constexpr unsigned CB_RESETCONTENT = 0x014B;
inline constexpr unsigned CB_GETDROPPEDSTATE = 0x0157;
inline constexpr int CB_ERR = -1;

// Window styles, class styles, messages, cursors.
inline constexpr unsigned WS_EX_TOPMOST = 0x00000008;
inline constexpr unsigned WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr unsigned WS_POPUP = 0x80000000;
inline constexpr unsigned WS_BORDER = 0x00800000;
inline constexpr unsigned CS_SAVEBITS = 0x0800;
inline constexpr unsigned WM_GETFONT = 0x0031;
inline constexpr int IDC_ARROW = 32512;

// ShowWindow and SetWindowPos.
inline constexpr int SW_HIDE = 0;
inline constexpr unsigned SWP_NOACTIVATE = 0x0010;
inline constexpr unsigned SWP_SHOWWINDOW = 0x0040;

}  // namespace vantor::platform

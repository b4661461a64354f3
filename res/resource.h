#pragma once

// Resource and control ids of the program's windows.

// Dialog templates, strings, icons.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_BSPEDITOR_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_ENTITYVIEW = 129;

// The system-menu entry of the About box.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

// Main window controls.
inline constexpr int IDC_BSP_PATH = 1000;
inline constexpr int IDC_BROWSE_BSP = 1001;
inline constexpr int IDC_EXTRACT_ENTITIES = 1002;
inline constexpr int IDC_NEW_BSP_PATH = 1003;
inline constexpr int IDC_VIEW_ENTITIES = 1004;
inline constexpr int IDC_INSERT_ENTITIES = 1005;
inline constexpr int IDC_ENTITIES_PATH = 1006;
inline constexpr int IDC_BROWSE_ENTITIES = 1007;
inline constexpr int IDC_STATUS = 1008;
inline constexpr int IDC_VERIFY = 1009;
inline constexpr int IDC_VERIFY_ENTITIES = 1010;
inline constexpr int IDC_PURGE = 1012;
inline constexpr int IDC_CLASSNAMES = 1013;
inline constexpr int IDC_REFRESH = 1014;

// Entity tree viewer controls.
inline constexpr int IDC_ENTITY_TREE = 1016;
inline constexpr int IDC_ENTITY_BSP_PATH = 1017;
// The viewer's filter field, which the program adds above the template's controls.
inline constexpr int IDC_ENTITY_FILTER = 1018;

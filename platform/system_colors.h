#pragma once

#include <cstdint>
#include <string>

namespace vantor::platform {

// A colour as the windowing system passes it: 0x00BBGGRR.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int red, int green, int blue) {
    return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF colour) {
    return static_cast<int>(colour & 0xFF);
}
constexpr int GetGValue(COLORREF colour) {
    return static_cast<int>((colour >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF colour) {
    return static_cast<int>((colour >> 16) & 0xFF);
}

// The colour of a system colour index, read from the application's palette at the moment of the
// call (COLOR_WINDOW is Base, COLOR_HIGHLIGHT is Highlight, COLOR_INFOBK is ToolTipBase, ...).
// Without an application object, and for an index it does not know, it answers the classic
// desktop colours.
COLORREF GetSysColor(int index);

// "COLOR_HIGHLIGHT" for the index 13 and so on; "COLOR_<n>" for an index it does not name.
std::string SysColorName(int index);

}  // namespace vantor::platform

/*
 * Answers system colour indexes from one table that pairs each index with its name, a palette role
 * and a fixed classic colour. A query first looks up the row, then reads the role from the live
 * palette, or falls back to the row's own colour when there is no GUI application. Names come from
 * the same rows, so a new row serves both queries.
 */
#include "platform/system_colors.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>
#include <optional>

#include "platform/draw_constants.h"

namespace vantor::platform {

namespace {

struct SystemColour {
    int index;
    const char* name;
    QPalette::ColorRole role;
    COLORREF classic;
};

// The array size must equal the number of rows: a larger one would add zeroed rows, which match
// index 0 and carry a null name.
constexpr std::array<SystemColour, 12> kSystemColours{{
    {COLOR_WINDOW, "COLOR_WINDOW", QPalette::Base, RGB(255, 255, 255)},
    {COLOR_WINDOWFRAME, "COLOR_WINDOWFRAME", QPalette::WindowText, RGB(0, 0, 0)},
    {COLOR_WINDOWTEXT, "COLOR_WINDOWTEXT", QPalette::Text, RGB(0, 0, 0)},
    {COLOR_HIGHLIGHT, "COLOR_HIGHLIGHT", QPalette::Highlight, RGB(0, 0, 128)},
    {COLOR_HIGHLIGHTTEXT, "COLOR_HIGHLIGHTTEXT", QPalette::HighlightedText, RGB(255, 255, 255)},
    {COLOR_BTNFACE, "COLOR_BTNFACE", QPalette::Button, RGB(192, 192, 192)},
    {COLOR_BTNSHADOW, "COLOR_BTNSHADOW", QPalette::Dark, RGB(128, 128, 128)},
    {COLOR_BTNHIGHLIGHT, "COLOR_BTNHIGHLIGHT", QPalette::Light, RGB(255, 255, 255)},
    {COLOR_3DDKSHADOW, "COLOR_3DDKSHADOW", QPalette::Shadow, RGB(0, 0, 0)},
    {COLOR_3DLIGHT, "COLOR_3DLIGHT", QPalette::Midlight, RGB(223, 223, 223)},
    {COLOR_INFOTEXT, "COLOR_INFOTEXT", QPalette::ToolTipText, RGB(0, 0, 0)},
    {COLOR_INFOBK, "COLOR_INFOBK", QPalette::ToolTipBase, RGB(255, 255, 225)},
}};

std::optional<SystemColour> find(int index) {
    for (const SystemColour& colour : kSystemColours) {
        if (colour.index == index) {
            return colour;
        }
    }
    return std::nullopt;
}

}  // namespace

COLORREF GetSysColor(int index) {
    const std::optional<SystemColour> colour = find(index);
    // An unknown index gives black, with or without an application.
    if (!colour) {
        return RGB(0, 0, 0);
    }
    // qGuiApp is null until a QGuiApplication is constructed, and there is no palette to follow
    // before that.
    if (qGuiApp == nullptr) {
        return colour->classic;
    }
    // The Active group is fixed, so the answer does not depend on which window has the focus.
    // COLORREF has no alpha, so the palette's alpha is dropped.
    const QColor c = QGuiApplication::palette().color(QPalette::Active, colour->role);
    return RGB(c.red(), c.green(), c.blue());
}

std::string SysColorName(int index) {
    const std::optional<SystemColour> colour = find(index);
    // An index outside the table keeps its number: 99 gives "COLOR_99".
    return colour ? std::string(colour->name) : "COLOR_" + std::to_string(index);
}

}  // namespace vantor::platform

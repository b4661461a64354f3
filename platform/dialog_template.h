#pragma once

#include <span>

#include "platform/window_constants.h"

namespace vantor::platform {

enum class ControlKind { PushButton, Label, EditField, GroupBox, ComboBox, TreeView };

// A rectangle in dialog units: x, y, width, height.
struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Controls without an id of their own (labels, group boxes) carry this one.
inline constexpr int IDC_STATIC = -1;

struct ControlTemplate {
    int id = IDC_STATIC;
    ControlKind kind = ControlKind::Label;
    const char* text = "";
    DialogRect rect;
    UINT style = 0;
};

// A dialog as its resource describes it; the controls are in tab order.
struct DialogTemplate {
    int id = 0;
    const char* caption = "";
    int width = 0;
    int height = 0;
    const char* fontName = "";
    int fontPoints = 8;
    UINT style = 0;
    UINT exStyle = 0;
    std::span<const ControlTemplate> controls;
};

}  // namespace vantor::platform

#pragma once

#include <string_view>

#include "platform/geometry.h"
#include "platform/system_colors.h"

class QFont;

namespace vantor::platform {

// The device-context operations that the owner-drawn controls paint with, with the windowing
// system's meaning: rectangles exclude their right and bottom edge, texts are byte strings, and
// text is written with its cell background in the background colour (the default opaque mode).
class CDC {
public:
    virtual ~CDC() = default;

    // A solid brush of the colour, made for this fill and dropped after it.
    virtual void FillRect(const CRect& rect, COLORREF brushColour) = 0;
    // Like the framework's FillSolidRect, this leaves the background colour set to colour.
    virtual void FillSolidRect(const CRect& rect, COLORREF colour) = 0;
    // Returns the height of the text written.
    virtual int DrawText(std::string_view text, const CRect& rect, unsigned format) = 0;
    // Writes at (x, y), the top left of the first character cell; tabs expand to the default
    // spacing (eight average characters) counted from tabOrigin. Returns the extent written.
    virtual CSize TabbedTextOut(int x, int y, std::string_view text, int tabOrigin) = 0;
    virtual CSize GetTextExtentPoint32(std::string_view text) const = 0;
    virtual bool DrawEdge(const CRect& rect, unsigned edge, unsigned borders) = 0;
    virtual bool DrawFrameControl(const CRect& rect, unsigned type, unsigned state) = 0;
    // Inverts a dotted frame, so that drawing it twice takes it away again.
    virtual void DrawFocusRect(const CRect& rect) = 0;
    virtual COLORREF SetTextColor(COLORREF colour) = 0;  // returns the previous colour
    virtual COLORREF SetBkColor(COLORREF colour) = 0;    // returns the previous colour
    virtual void SelectObject(const QFont& font) = 0;

    // Bounds accumulation: while enabled, every drawing operation adds its rectangle.
    // GetBoundsRect answers DCB_RESET when the bounds are empty, else DCB_SET; with DCB_RESET in
    // flags it empties them afterwards. SetBoundsRect takes DCB_ENABLE, DCB_DISABLE and
    // DCB_RESET, and a rectangle to add (or none), and answers the state before the call.
    virtual unsigned GetBoundsRect(CRect& bounds, unsigned flags) = 0;
    virtual unsigned SetBoundsRect(const CRect* bounds, unsigned flags) = 0;
};

// The bounds bookkeeping that every device context shares.
class BoundsAccumulator {
public:
    void add(const CRect& rect);
    unsigned get(CRect& bounds, unsigned flags);
    unsigned set(const CRect* bounds, unsigned flags);

private:
    unsigned state() const;

    bool m_enabled = false;
    CRect m_bounds;
};

}  // namespace vantor::platform

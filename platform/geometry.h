/*
 * Plain integer value types for positions, extents and rectangles. A rectangle is half-open, so
 * its width is right minus left with no correction, and two neighbours can share an edge value
 * without overlapping. Nothing here normalises or range-checks the coordinates.
 */
#pragma once

#include <algorithm>

namespace vantor::platform {

struct CPoint {
    int x = 0;
    int y = 0;

    bool operator==(const CPoint&) const = default;
};

struct CSize {
    int cx = 0;
    int cy = 0;

    bool operator==(const CSize&) const = default;
};

// A rectangle as the dialog framework keeps it: right and bottom lie just outside.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    constexpr CRect(CPoint topLeft, CSize size)
        : left(topLeft.x),
          top(topLeft.y),
          right(topLeft.x + size.cx),
          bottom(topLeft.y + size.cy) {}

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr CSize Size() const { return {Width(), Height()}; }
    constexpr CPoint TopLeft() const { return {left, top}; }
    constexpr CPoint BottomRight() const { return {right, bottom}; }
    // Inverted rectangles count as empty too, which is how a rectangle deflated past its own size
    // is recognised.
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    // For 0,0,10,10 the point 9,9 is inside and 10,10 is not.
    constexpr bool PtInRect(CPoint p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }

    constexpr void SetRect(int l, int t, int r, int b) { *this = CRect(l, t, r, b); }
    constexpr void SetRectEmpty() { *this = CRect(); }
    constexpr void OffsetRect(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    constexpr void InflateRect(int dx, int dy) {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    // Both opposite sides move, so the size shrinks by twice the amount: 0,0,10,10 deflated by 1,1
    // becomes 1,1,9,9, eight wide.
    constexpr void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }

    // The smallest rectangle holding both; an empty one adds nothing.
    constexpr void UnionRect(const CRect& a, const CRect& b) {
        // When both are empty the result is b as it stands, which need not be all zeros.
        if (a.IsRectEmpty()) {
            *this = b;
        } else if (b.IsRectEmpty()) {
            *this = a;
        } else {
            *this = CRect(std::min(a.left, b.left), std::min(a.top, b.top),
                          std::max(a.right, b.right), std::max(a.bottom, b.bottom));
        }
    }

    bool operator==(const CRect&) const = default;
};

}  // namespace vantor::platform

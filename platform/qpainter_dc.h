#pragma once

#include <QRect>
#include <string_view>

#include "platform/device_context.h"

class QColor;
class QPainter;
class QWidget;

namespace vantor::platform {

// The device context of a Qt paint: every operation draws through the painter it was given and
// leaves the painter's own state as it found it.
class QPainterDC final : public CDC {
public:
    // styleWidget lends its style to the frame controls; without one the application's is used.
    explicit QPainterDC(QPainter& painter, const QWidget* styleWidget = nullptr);

    void FillRect(const CRect& rect, COLORREF brushColour) override;
    void FillSolidRect(const CRect& rect, COLORREF colour) override;
    int DrawText(std::string_view text, const CRect& rect, unsigned format) override;
    CSize TabbedTextOut(int x, int y, std::string_view text, int tabOrigin) override;
    CSize GetTextExtentPoint32(std::string_view text) const override;
    bool DrawEdge(const CRect& rect, unsigned edge, unsigned borders) override;
    bool DrawFrameControl(const CRect& rect, unsigned type, unsigned state) override;
    void DrawFocusRect(const CRect& rect) override;
    COLORREF SetTextColor(COLORREF colour) override;
    COLORREF SetBkColor(COLORREF colour) override;
    void SelectObject(const QFont& font) override;
    unsigned GetBoundsRect(CRect& bounds, unsigned flags) override;
    unsigned SetBoundsRect(const CRect* bounds, unsigned flags) override;

private:
    void fill(const CRect& rect, COLORREF colour);

    QPainter& m_painter;
    const QWidget* m_styleWidget;
    COLORREF m_textColour = RGB(0, 0, 0);
    COLORREF m_bkColour = RGB(255, 255, 255);
    BoundsAccumulator m_bounds;
};

QRect ToQRect(const CRect& rect);
CRect ToCRect(const QRect& rect);
QColor ToQColor(COLORREF colour);

}  // namespace vantor::platform

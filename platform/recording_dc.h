#pragma once

#include <string>
#include <vector>

#include "platform/device_context.h"

namespace vantor::platform {

// What a RecordingDC was asked to do, one line per call, for example
// "FillRect 0,0,100,30 COLOR_WINDOW" or "DrawText 'info' 3,1,3,30 0x924". Colours are named by the
// first system colour they equal (COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT,
// COLOR_HIGHLIGHTTEXT, COLOR_INFOBK), else written #RRGGBB.
struct DcLog {
    std::vector<std::string> calls;

    // The calls whose operation name is op, in order.
    std::vector<std::string> named(const std::string& op) const;
    void clear() { calls.clear(); }
};

// A device context for tests: it records every call with its arguments and measures text at a
// fixed width of 6 pixels per byte and a height of 16, so that extents are known beforehand.
class RecordingDC final : public CDC {
public:
    static constexpr int kCharWidth = 6;
    static constexpr int kLineHeight = 16;

    RecordingDC() : m_log(m_ownLog) {}
    explicit RecordingDC(DcLog& log) : m_log(log) {}

    const DcLog& log() const { return m_log; }
    DcLog& log() { return m_log; }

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

    static std::string describe(const CRect& rect);
    static std::string describeColour(COLORREF colour);

private:
    void record(std::string call);

    DcLog m_ownLog;
    DcLog& m_log;
    COLORREF m_textColour = RGB(0, 0, 0);
    COLORREF m_bkColour = RGB(255, 255, 255);
    BoundsAccumulator m_bounds;
};

}  // namespace vantor::platform

/*
 * Stands in for a drawing surface by writing each call as a line of text and painting nothing.
 * Lines go to the object's own log or to one supplied by the caller, which must then outlive it.
 * Colours and bounds are still tracked, so setters return the previous colour and bounds queries
 * have an answer, and text sizes follow from byte counts alone.
 */
#include "platform/recording_dc.h"

#include <QFont>
#include <array>
#include <cstdio>

#include "platform/draw_constants.h"

namespace vantor::platform {

namespace {

std::string hex(unsigned value) {
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "0x%x", value);
    return buffer.data();
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

}  // namespace

// The name must be followed by a space or the end of the line, so asking for "Fill" does not
// return "FillRect 0,0,100,30 COLOR_WINDOW".
std::vector<std::string> DcLog::named(const std::string& op) const {
    std::vector<std::string> result;
    for (const std::string& call : calls) {
        if (call.compare(0, op.size(), op) == 0 &&
            (call.size() == op.size() || call[op.size()] == ' ')) {
            result.push_back(call);
        }
    }
    return result;
}

std::string RecordingDC::describe(const CRect& rect) {
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom);
}

// The order of the list decides when system colours coincide: if window and highlight text are
// equal, the name is COLOR_WINDOW. A colour equal to none of them is written in hex, so RGB(255,
// 128, 0) becomes #FF8000.
std::string RecordingDC::describeColour(COLORREF colour) {
    for (const int index :
         {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, COLOR_INFOBK}) {
        if (GetSysColor(index) == colour) {
            return SysColorName(index);
        }
    }
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "#%02X%02X%02X", GetRValue(colour),
                  GetGValue(colour), GetBValue(colour));
    return buffer.data();
}

void RecordingDC::record(std::string call) {
    m_log.calls.push_back(std::move(call));
}

void RecordingDC::FillRect(const CRect& rect, COLORREF brushColour) {
    m_bounds.add(rect);
    record("FillRect " + describe(rect) + " " + describeColour(brushColour));
}

void RecordingDC::FillSolidRect(const CRect& rect, COLORREF colour) {
    m_bounds.add(rect);
    // Changes the background colour without a SetBkColor line, so the next SetBkColor returns this
    // fill's colour.
    m_bkColour = colour;
    record("FillSolidRect " + describe(rect) + " " + describeColour(colour));
}

// The bounds start at the top left of rect whatever the alignment in format: "info" in a rectangle
// at 3,1 covers 3,1,27,17, as 4 bytes take 24 pixels.
int RecordingDC::DrawText(std::string_view text, const CRect& rect, unsigned format) {
    const int width = static_cast<int>(text.size()) * kCharWidth;
    m_bounds.add(CRect(rect.left, rect.top, rect.left + width, rect.top + kLineHeight));
    record("DrawText " + quoted(text) + " " + describe(rect) + " " + hex(format));
    return kLineHeight;
}

// Walks byte by byte; a tab moves to the next multiple of 48 beyond the current position, counted
// from tabOrigin. With x and origin 0, "ab\tc" goes to 12, then 48, then 54, which is the returned
// width.
CSize RecordingDC::TabbedTextOut(int x, int y, std::string_view text, int tabOrigin) {
    constexpr int kTabSpacing = 8 * kCharWidth;
    int right = x;
    for (const char c : text) {
        right = c == '\t' ? tabOrigin + ((right - tabOrigin) / kTabSpacing + 1) * kTabSpacing
                          : right + kCharWidth;
    }
    m_bounds.add(CRect(x, y, right, y + kLineHeight));
    record("TabbedTextOut " + quoted(text) + " " + std::to_string(x) + "," + std::to_string(y) +
           " origin " + std::to_string(tabOrigin));
    return {right - x, kLineHeight};
}

CSize RecordingDC::GetTextExtentPoint32(std::string_view text) const {
    // Appends directly because record is not const; this method may still write, since m_log is a
    // reference and constness does not reach the log behind it.
    m_log.calls.push_back("GetTextExtentPoint32 " + quoted(text));
    return {static_cast<int>(text.size()) * kCharWidth, kLineHeight};
}

bool RecordingDC::DrawEdge(const CRect& rect, unsigned edge, unsigned borders) {
    m_bounds.add(rect);
    record("DrawEdge " + describe(rect) + " " + std::to_string(edge) + " " + hex(borders));
    // Reports success for any edge, and DrawFrameControl does the same for any type, so callers
    // follow their normal path.
    return true;
}

bool RecordingDC::DrawFrameControl(const CRect& rect, unsigned type, unsigned state) {
    m_bounds.add(rect);
    record("DrawFrameControl " + describe(rect) + " " + std::to_string(type) + " " + hex(state));
    return true;
}

void RecordingDC::DrawFocusRect(const CRect& rect) {
    m_bounds.add(rect);
    record("DrawFocusRect " + describe(rect));
}

COLORREF RecordingDC::SetTextColor(COLORREF colour) {
    // Logged even when the colour stays the same, so the log shows the calls and not just the
    // changes.
    record("SetTextColor " + describeColour(colour));
    const COLORREF previous = m_textColour;
    m_textColour = colour;
    return previous;
}

COLORREF RecordingDC::SetBkColor(COLORREF colour) {
    record("SetBkColor " + describeColour(colour));
    const COLORREF previous = m_bkColour;
    m_bkColour = colour;
    return previous;
}

void RecordingDC::SelectObject(const QFont& font) {
    // Only the family name is recorded; size and weight leave no trace, and measuring does not
    // depend on the font.
    record("SelectObject font " + font.family().toStdString());
}

unsigned RecordingDC::GetBoundsRect(CRect& bounds, unsigned flags) {
    // Queries are logged too, with the flags as passed in and not the bounds handed back.
    record("GetBoundsRect " + hex(flags));
    return m_bounds.get(bounds, flags);
}

unsigned RecordingDC::SetBoundsRect(const CRect* bounds, unsigned flags) {
    // A null rectangle is written as "none", so it can be told apart from an empty one, which
    // shows its coordinates.
    record("SetBoundsRect " + (bounds != nullptr ? describe(*bounds) : std::string("none")) + " " +
           hex(flags));
    return m_bounds.set(bounds, flags);
}

}  // namespace vantor::platform

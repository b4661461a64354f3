/*
 * Gives the tip a client area that can be drawn into at any moment by keeping its pixels in an
 * image. A drawing call on the device context opens a painter on that image, replays the call
 * through a QPainterDC and asks for a repaint; paintEvent later copies the image inside the
 * border. Place has to come before any drawing, since it gives the image its size, and drawing
 * without an image does nothing. Measuring text needs no image, so a caller can work out the
 * rectangle first.
 */
#include "controls/title_tip_window.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "platform/byte_text.h"
#include "platform/draw_constants.h"
#include "platform/qpainter_dc.h"
#include "platform/system_colors.h"

namespace vantor::controls {

using platform::COLORREF;
using platform::CRect;
using platform::CSize;

namespace {

// Taken off on both sides: a window of 100 by 20 has a client area of 98 by 18, the same two
// pixels that CComboTitleTip::Show subtracts for its paint rectangle.
constexpr int kBorder = 1;  // WS_BORDER

// Each drawing call opens its own painter on the surface, so that the window may be moved and
// resized between two calls of the same Show, as the platform's client DC allows.
class TitleTipClientDC final : public platform::CDC {
public:
    // Holds the window by reference, so the context must be gone before the window is. Text is
    // measured and drawn in the window's font until SelectObject replaces it.
    explicit TitleTipClientDC(TitleTipWindow& window) : m_window(window), m_font(window.font()) {}

    void FillRect(const CRect& rect, COLORREF brushColour) override {
        draw([&](platform::CDC& dc) { dc.FillRect(rect, brushColour); });
    }
    // The colour is also kept here as the background colour, because the inner context that
    // receives it ends with this call.
    void FillSolidRect(const CRect& rect, COLORREF colour) override {
        m_bkColour = colour;
        draw([&](platform::CDC& dc) { dc.FillSolidRect(rect, colour); });
    }
    // The height stays 0 when there is no surface to draw on.
    int DrawText(std::string_view text, const CRect& rect, unsigned format) override {
        int height = 0;
        draw([&](platform::CDC& dc) { height = dc.DrawText(text, rect, format); });
        return height;
    }
    CSize TabbedTextOut(int x, int y, std::string_view text, int tabOrigin) override {
        CSize extent;
        draw([&](platform::CDC& dc) { extent = dc.TabbedTextOut(x, y, text, tabOrigin); });
        return extent;
    }
    // Uses font metrics instead of a painter, so it works before the first Place, when Show needs
    // the width to size the tip.
    CSize GetTextExtentPoint32(std::string_view text) const override {
        const QFontMetrics metrics(m_font, &m_window);
        return {metrics.horizontalAdvance(platform::toDisplay(std::string(text))),
                metrics.height()};
    }
    bool DrawEdge(const CRect& rect, unsigned edge, unsigned borders) override {
        bool done = false;
        draw([&](platform::CDC& dc) { done = dc.DrawEdge(rect, edge, borders); });
        return done;
    }
    bool DrawFrameControl(const CRect& rect, unsigned type, unsigned state) override {
        bool done = false;
        draw([&](platform::CDC& dc) { done = dc.DrawFrameControl(rect, type, state); });
        return done;
    }
    void DrawFocusRect(const CRect& rect) override {
        draw([&](platform::CDC& dc) { dc.DrawFocusRect(rect); });
    }
    // Nothing is drawn here; the colour is handed to the inner context of the next drawing call.
    // The previous colour is returned so that a caller can restore it.
    COLORREF SetTextColor(COLORREF colour) override { return std::exchange(m_textColour, colour); }
    COLORREF SetBkColor(COLORREF colour) override { return std::exchange(m_bkColour, colour); }
    void SelectObject(const QFont& font) override { m_font = font; }
    unsigned GetBoundsRect(CRect& bounds, unsigned flags) override {
        return m_bounds.get(bounds, flags);
    }
    unsigned SetBoundsRect(const CRect* bounds, unsigned flags) override {
        return m_bounds.set(bounds, flags);
    }

private:
    template <typename Operation>
    void draw(Operation operation) {
        // Fetched again for each call, because Place may have put a new image in the window since
        // the last one.
        QImage& surface = m_window.Surface();
        if (surface.isNull()) {
            return;
        }
        {
            // The inner block closes the painter before the repaint is requested, so none is left
            // open on the image when paintEvent reads it or Place replaces it.
            QPainter painter(&surface);
            painter.setFont(m_font);
            platform::QPainterDC dc(painter, &m_window);
            dc.SetTextColor(m_textColour);
            dc.SetBkColor(m_bkColour);
            // The inner context starts afresh each time, so its bounds are switched on here and
            // then added to m_bounds, which lasts across calls.
            dc.SetBoundsRect(nullptr, platform::DCB_ENABLE);
            operation(dc);
            CRect drawn;
            dc.GetBoundsRect(drawn, platform::DCB_RESET);
            m_bounds.add(drawn);
        }
        // Only schedules a paint event; Qt merges the requests of several drawing calls into one.
        m_window.update();
    }

    TitleTipWindow& m_window;
    QFont m_font;
    COLORREF m_textColour = platform::RGB(0, 0, 0);
    COLORREF m_bkColour = platform::RGB(255, 255, 255);
    platform::BoundsAccumulator m_bounds;
};

}  // namespace

TitleTipWindow::TitleTipWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("ComboboxTitleTip"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt then erases nothing before paintEvent, which must cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    // The platform keeps the pixels under a popup by itself (the class's CS_SAVEBITS).
}

CRect TitleTipWindow::WindowRect() const {
    return platform::ToCRect(QRect(pos(), size()));
}

CRect TitleTipWindow::ClientRect() const {
    return CRect(0, 0, std::max(0, width() - 2 * kBorder), std::max(0, height() - 2 * kBorder));
}

// The client size is clamped at zero, so a rectangle narrower than its two borders gives an empty
// image, not a negative size.
void TitleTipWindow::Place(const CRect& rect) {
    setGeometry(platform::ToQRect(rect));
    resizeSurface(
        QSize(std::max(0, rect.Width() - 2 * kBorder), std::max(0, rect.Height() - 2 * kBorder)));
    update();
}

// Place keeps old pixels, so Show calls this before a hidden tip reappears, or the previous row's
// text would still be in the image.
void TitleTipWindow::ClearClientArea() {
    m_surface.fill(platform::ToQColor(platform::GetSysColor(platform::COLOR_INFOBK)));
    update();
}

std::unique_ptr<platform::CDC> TitleTipWindow::OpenClientDC() {
    return std::make_unique<TitleTipClientDC>(*this);
}

void TitleTipWindow::resizeSurface(const QSize& clientSize) {
    const qreal ratio = devicePixelRatioF();
    // Compared in device-independent units: at a ratio of 2, an image of 196 by 36 pixels matches
    // a client area of 98 by 18.
    if (!m_surface.isNull() && m_surface.deviceIndependentSize().toSize() == clientSize) {
        return;
    }
    QImage surface(clientSize * ratio, QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so it is filled before the old picture is copied over
    // its top left corner. What no longer fits is cut off, and added area keeps this colour.
    surface.fill(platform::ToQColor(platform::GetSysColor(platform::COLOR_INFOBK)));
    if (!m_surface.isNull() && !surface.isNull()) {
        QPainter painter(&surface);
        painter.drawImage(QPoint(0, 0), m_surface);
    }
    m_surface = std::move(surface);
}

void TitleTipWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Fills the whole window with the frame colour; the image drawn over it leaves just the border
    // showing.
    painter.fillRect(rect(),
                     platform::ToQColor(platform::GetSysColor(platform::COLOR_WINDOWFRAME)));
    if (!m_surface.isNull()) {
        painter.drawImage(QPoint(kBorder, kBorder), m_surface);
    }
}

}  // namespace vantor::controls

/*
 * Carries out device context calls on a QPainter, translating rectangles, colours and format flags
 * to their Qt forms. Text and background colour live in this object and are applied at each text
 * call, while the font lives in the painter, where measuring and drawing both find it. Calls that
 * change pen, clip or composition mode do so under a guard that restores the painter. What is
 * drawn is also reported to one bounds accumulator, which GetBoundsRect and SetBoundsRect expose.
 */
#include "platform/qpainter_dc.h"

#include <QApplication>
#include <QColor>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QWidget>
#include <algorithm>

#include "platform/byte_text.h"
#include "platform/draw_constants.h"

namespace vantor::platform {

namespace {

// Pairs save with restore on every way out of a scope. Copying is disabled because a second
// restore would pop a state that belongs to someone else.
class PainterStateGuard {
public:
    explicit PainterStateGuard(QPainter& painter) : m_painter(painter) { m_painter.save(); }
    ~PainterStateGuard() { m_painter.restore(); }
    PainterStateGuard(const PainterStateGuard&) = delete;
    PainterStateGuard& operator=(const PainterStateGuard&) = delete;

private:
    QPainter& m_painter;
};

// Translates DT_ format bits to Qt alignment and text flags. Centre wins over right, and left is
// the fallback, so DT_CENTER | DT_VCENTER | DT_SINGLELINE gives AlignHCenter | AlignVCenter |
// TextSingleLine.
int qtTextFlags(unsigned format) {
    int flags = 0;
    if ((format & DT_CENTER) != 0) {
        flags |= Qt::AlignHCenter;
    } else if ((format & DT_RIGHT) != 0) {
        flags |= Qt::AlignRight;
    } else {
        flags |= Qt::AlignLeft;
    }
    // Vertical placement counts only for a single line; multi-line text starts at the top whatever
    // DT_VCENTER or DT_BOTTOM say.
    if ((format & DT_SINGLELINE) != 0) {
        flags |= Qt::TextSingleLine;
        if ((format & DT_VCENTER) != 0) {
            flags |= Qt::AlignVCenter;
        } else if ((format & DT_BOTTOM) != 0) {
            flags |= Qt::AlignBottom;
        } else {
            flags |= Qt::AlignTop;
        }
    } else {
        flags |= Qt::AlignTop;
    }
    if ((format & DT_NOCLIP) != 0) {
        flags |= Qt::TextDontClip;
    }
    // The sense is reversed: '&' marks a mnemonic unless DT_NOPREFIX is given, whereas Qt has to
    // be asked for it.
    if ((format & DT_NOPREFIX) == 0) {
        flags |= Qt::TextShowMnemonic;
    }
    if ((format & DT_EXPANDTABS) != 0) {
        flags |= Qt::TextExpandTabs;
    }
    return flags;
}

}  // namespace

QRect ToQRect(const CRect& rect) {
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// Adds width and height to the origin because QRect::right() and bottom() name the last pixel
// inside: a QRect at 0 with width 10 has right() 9, but the CRect needs 10.
CRect ToCRect(const QRect& rect) {
    return CRect(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
}

QColor ToQColor(COLORREF colour) {
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

namespace {
QString shown(std::string_view bytes) {
    return toDisplay(std::string(bytes));
}
}  // namespace

QPainterDC::QPainterDC(QPainter& painter, const QWidget* styleWidget)
    : m_painter(painter), m_styleWidget(styleWidget) {}

// Shared by the solid fills and the edge strips, so that an empty or inverted rectangle neither
// paints nor enters the bounds.
void QPainterDC::fill(const CRect& rect, COLORREF colour) {
    if (!rect.IsRectEmpty()) {
        m_painter.fillRect(ToQRect(rect), ToQColor(colour));
        m_bounds.add(rect);
    }
}

void QPainterDC::FillRect(const CRect& rect, COLORREF brushColour) {
    fill(rect, brushColour);
}

void QPainterDC::FillSolidRect(const CRect& rect, COLORREF colour) {
    // The fill colour also becomes the background of later text, and this happens even when the
    // rectangle is empty.
    m_bkColour = colour;
    fill(rect, colour);
}

// Returns the height of the laid-out text, not of rect. The text is shortened before it is
// measured, so the background and the recorded bounds fit what is really drawn.
int QPainterDC::DrawText(std::string_view text, const CRect& rect, unsigned format) {
    QString qtext = shown(text);
    if ((format & DT_END_ELLIPSIS) != 0) {
        qtext = m_painter.fontMetrics().elidedText(qtext, Qt::ElideRight, rect.Width());
    }
    const int flags = qtTextFlags(format);
    const QRect area = ToQRect(rect);
    const QRect bounds = m_painter.boundingRect(area, flags, qtext);
    PainterStateGuard guard(m_painter);
    if ((format & DT_NOCLIP) == 0) {
        // Intersecting keeps a clip that the painter already had, for example that of the paint
        // event; the guard brings it back afterwards.
        m_painter.setClipRect(area, Qt::IntersectClip);
    }
    m_painter.fillRect(bounds, ToQColor(m_bkColour));
    m_painter.setPen(ToQColor(m_textColour));
    m_painter.setBackgroundMode(Qt::TransparentMode);
    m_painter.drawText(area, flags, qtext);
    m_bounds.add(ToCRect(bounds));
    return bounds.height();
}

// Draws the text piece by piece between tabs, painting the background behind the pieces and across
// the gaps. The returned width runs from x to the end of the last piece or gap.
CSize QPainterDC::TabbedTextOut(int x, int y, std::string_view text, int tabOrigin) {
    const QFontMetrics metrics = m_painter.fontMetrics();
    // At least 1, because the tab stop calculation divides by it.
    const int tabSpacing = std::max(1, 8 * metrics.averageCharWidth());
    const int height = metrics.height();
    PainterStateGuard guard(m_painter);
    m_painter.setPen(ToQColor(m_textColour));
    m_painter.setBackgroundMode(Qt::TransparentMode);
    int right = x;
    std::string_view rest = text;
    while (true) {
        const std::size_t tab = rest.find('\t');
        const QString piece = shown(rest.substr(0, tab));
        const int width = metrics.horizontalAdvance(piece);
        m_painter.fillRect(QRect(right, y, width, height), ToQColor(m_bkColour));
        // Drawing at a point places the baseline there, so the ascent is added to make y the top
        // of the line.
        m_painter.drawText(QPoint(right, y + metrics.ascent()), piece);
        right += width;
        if (tab == std::string_view::npos) {
            break;
        }
        // Next stop strictly beyond right, counted from tabOrigin. With spacing 48 and origin 3, a
        // piece ending at 21 moves on to 51, and one ending exactly at 51 moves on to 99.
        const int stop = tabOrigin + ((right - tabOrigin) / tabSpacing + 1) * tabSpacing;
        m_painter.fillRect(QRect(right, y, stop - right, height), ToQColor(m_bkColour));
        right = stop;
        rest.remove_prefix(tab + 1);
    }
    m_bounds.add(CRect(x, y, right, y + height));
    return {right - x, height};
}

CSize QPainterDC::GetTextExtentPoint32(std::string_view text) const {
    const QFontMetrics metrics = m_painter.fontMetrics();
    return {metrics.horizontalAdvance(shown(text)), metrics.height()};
}

// Draws up to two rings of one-pixel strips, the outer on rect and the inner one pixel further in.
// The borders bits choose the sides for both rings.
bool QPainterDC::DrawEdge(const CRect& rect, unsigned edge, unsigned borders) {
    if (rect.IsRectEmpty()) {
        return true;
    }
    const auto strips = [&](const CRect& r, int topLeftColour, int bottomRightColour) {
        const COLORREF tl = GetSysColor(topLeftColour);
        const COLORREF br = GetSysColor(bottomRightColour);
        // Right and bottom come first so that left and top overwrite the corner pixels they share,
        // at the top right and bottom left.
        if ((borders & BF_RIGHT) != 0) {
            fill(CRect(r.right - 1, r.top, r.right, r.bottom), br);
        }
        if ((borders & BF_BOTTOM) != 0) {
            fill(CRect(r.left, r.bottom - 1, r.right, r.bottom), br);
        }
        if ((borders & BF_LEFT) != 0) {
            fill(CRect(r.left, r.top, r.left + 1, r.bottom), tl);
        }
        if ((borders & BF_TOP) != 0) {
            fill(CRect(r.left, r.top, r.right, r.top + 1), tl);
        }
    };
    if ((edge & BDR_RAISEDOUTER) != 0) {
        strips(rect, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    } else if ((edge & BDR_SUNKENOUTER) != 0) {
        strips(rect, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    }
    CRect inner = rect;
    inner.DeflateRect(1, 1);
    // A rectangle at most 2 pixels wide or high has no room for the inner ring.
    if (!inner.IsRectEmpty()) {
        if ((edge & BDR_RAISEDINNER) != 0) {
            strips(inner, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
        } else if ((edge & BDR_SUNKENINNER) != 0) {
            strips(inner, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
        }
    }
    return true;
}

// Handles check boxes only; the low byte of state picks the kind of button and the other bits its
// condition. For anything else it returns false with nothing drawn or added to the bounds.
bool QPainterDC::DrawFrameControl(const CRect& rect, unsigned type, unsigned state) {
    if (type != DFC_BUTTON || (state & 0xFF) != DFCS_BUTTONCHECK || rect.IsRectEmpty()) {
        return false;
    }
    constexpr int kBoxSide = 13;
    const int side = std::min({rect.Width(), rect.Height(), kBoxSide});
    QStyleOptionButton option;
    // Centres a square of at most 13 pixels: in 0,0,20,16 the box starts at 3,1, as the halves
    // round down.
    option.rect = QRect(rect.left + (rect.Width() - side) / 2,
                        rect.top + (rect.Height() - side) / 2, side, side);
    option.state = QStyle::State_Enabled |
                   ((state & DFCS_CHECKED) != 0 ? QStyle::State_On : QStyle::State_Off);
    const QStyle* style = m_styleWidget != nullptr ? m_styleWidget->style() : QApplication::style();
    if (style == nullptr) {
        return false;
    }
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &m_painter, m_styleWidget);
    m_bounds.add(rect);
    return true;
}

void QPainterDC::DrawFocusRect(const CRect& rect) {
    if (rect.IsRectEmpty()) {
        return;
    }
    PainterStateGuard guard(m_painter);
    const QPaintEngine* engine = m_painter.paintEngine();
    if (engine != nullptr && engine->hasFeature(QPaintEngine::RasterOpModes)) {
        // Combining white with the destination by exclusive or inverts the pixels, so drawing the
        // same rectangle again removes it. Engines without raster operations get the style's own
        // focus frame instead.
        m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        m_painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        m_painter.setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than the rectangle's size, so 1 is taken off
        // to stay within rect.
        m_painter.drawRect(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1));
    } else {
        QStyleOptionFocusRect option;
        option.rect = ToQRect(rect);
        option.backgroundColor = ToQColor(m_bkColour);
        QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &m_painter,
                                             m_styleWidget);
    }
    m_bounds.add(rect);
}

// Hands back the previous colour so that a caller can restore it.
COLORREF QPainterDC::SetTextColor(COLORREF colour) {
    return std::exchange(m_textColour, colour);
}

COLORREF QPainterDC::SetBkColor(COLORREF colour) {
    return std::exchange(m_bkColour, colour);
}

// The font is set outside any guard and so stays in force for later measuring and drawing.
void QPainterDC::SelectObject(const QFont& font) {
    m_painter.setFont(font);
}

unsigned QPainterDC::GetBoundsRect(CRect& bounds, unsigned flags) {
    return m_bounds.get(bounds, flags);
}

unsigned QPainterDC::SetBoundsRect(const CRect* bounds, unsigned flags) {
    return m_bounds.set(bounds, flags);
}

}  // namespace vantor::platform

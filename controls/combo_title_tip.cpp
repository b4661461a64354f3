#include "controls/combo_title_tip.h"

#include <QApplication>
#include <string>

#include "controls/title_tip_window.h"
#include "platform/draw_constants.h"
#include "platform/system_colors.h"

namespace vantor::controls {

using platform::CPoint;
using platform::CRect;

namespace {

// The list drops down below its edit field, so that a row converted with the combo box's own
// origin lands this far above where the list shows it.
constexpr int kBelowEditField = 24;

CPoint clientToScreen(const QWidget& owner, CPoint point) {
    const QPoint screen = owner.mapToGlobal(QPoint(point.x, point.y));
    return {screen.x(), screen.y()};
}

}  // namespace

// Qt needs no window class registered, so construction cannot fail.
CComboTitleTip::CComboTitleTip() = default;

CComboTitleTip::~CComboTitleTip() = default;

bool CComboTitleTip::Create(QWidget* parentWnd) {
    m_pParentWnd = parentWnd;
    m_window = std::make_unique<TitleTipWindow>();
    if (parentWnd != nullptr) {
        m_window->setFont(parentWnd->font());
    }
    return true;
}

bool CComboTitleTip::IsWindowVisible() const {
    return m_window && m_window->isVisible();
}

CRect CComboTitleTip::GetWindowRect() const {
    return m_window ? m_window->WindowRect() : CRect();
}

QWidget* CComboTitleTip::GetSafeWnd() const {
    return m_window.get();
}

bool CComboTitleTip::ApplicationHasFocus() {
    return QApplication::focusWidget() != nullptr;
}

void CComboTitleTip::Hide() {
    if (IsWindowVisible()) {
        m_window->hide();
    }
}

void CComboTitleTip::Show(CRect rect, std::string_view text, int offset) {
    // Without a window, or with its owner gone, there is nothing to place or to measure with.
    if (!m_window || m_pParentWnd.isNull()) {
        return;
    }
    if (!ApplicationHasFocus() || !m_bActive) {
        Hide();
        return;
    }
    const CPoint topLeft = clientToScreen(*m_pParentWnd, rect.TopLeft());
    const CPoint bottomRight = clientToScreen(*m_pParentWnd, rect.BottomRight());
    rect = CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);

    const std::unique_ptr<platform::CDC> dc =
        m_clientDCFactory ? m_clientDCFactory() : m_window->OpenClientDC();
    m_pDC = dc.get();

    std::string displayText(text);
    displayText += "  ";
    m_pDC->SelectObject(m_pParentWnd->font());
    const int cx = m_pDC->GetTextExtentPoint32(displayText).cx;

    CRect tip;
    tip.left = rect.left + offset - 4;
    tip.top = rect.top + kBelowEditField;
    tip.right = tip.left + cx + 1;
    tip.bottom = rect.bottom + kBelowEditField + 1;

    if (tip.right <= rect.right - offset - 2) {
        Hide();
    } else {
        // The whole client area the tip will have at its new place, inside the border.
        const CRect paint(0, 0, tip.Width() - 2, tip.Height() - 2);
        m_pDC->SetTextColor(platform::GetSysColor(platform::COLOR_HIGHLIGHTTEXT));
        m_pDC->SetBkColor(platform::GetSysColor(platform::COLOR_HIGHLIGHT));
        if (IsWindowVisible()) {
            m_window->Place(tip);
            m_pDC->FillSolidRect(paint, platform::GetSysColor(platform::COLOR_HIGHLIGHT));
            m_pDC->DrawText(displayText,
                            CRect(paint.left + 2, paint.top, paint.right, paint.bottom),
                            platform::kOneLineTextFormat);
        } else {
            m_window->Place(tip);
            m_window->ClearClientArea();
            // A tool tip window stays above all others; showing it puts it on top already.
            m_window->show();
        }
        m_pDC->DrawFocusRect(paint);
    }
    m_pDC = nullptr;
}

}  // namespace vantor::controls

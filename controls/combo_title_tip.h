#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/device_context.h"
#include "platform/geometry.h"

namespace vantor::controls {

class TitleTipWindow;

// The popup that shows a highlighted combo box row's text in full when the row has no room for
// it. Its window exists from Create until the object goes.
class CComboTitleTip {
public:
    using ClientDCFactory = std::function<std::unique_ptr<platform::CDC>()>;

    CComboTitleTip();
    virtual ~CComboTitleTip();
    CComboTitleTip(const CComboTitleTip&) = delete;
    CComboTitleTip& operator=(const CComboTitleTip&) = delete;

    // Creates the hidden popup; rectangles given to Show are in parentWnd's client coordinates
    // and the tip writes with its font.
    virtual bool Create(QWidget* parentWnd);

    // rect in the owner's client coordinates; offset in pixels.
    void Show(platform::CRect rect, std::string_view text, int offset);

    void Hide();
    bool IsWindowVisible() const;
    // In screen coordinates, border included; empty before Create.
    platform::CRect GetWindowRect() const;
    QWidget* GetSafeWnd() const;

    // Where Show paints; tests record it instead of the window's client area.
    void SetClientDCFactory(ClientDCFactory factory) { m_clientDCFactory = std::move(factory); }

    // The owner sets it to its list's dropped-down state before painting each item.
    bool m_bActive = true;

private:
    static bool ApplicationHasFocus();

    platform::CDC* m_pDC = nullptr;  // the client DC while one Show runs
    QPointer<QWidget> m_pParentWnd;
    std::unique_ptr<TitleTipWindow> m_window;
    ClientDCFactory m_clientDCFactory;
};

}  // namespace vantor::controls

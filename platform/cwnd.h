#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "platform/window_constants.h"

namespace vantor::platform {

// A control object of a dialog: bound to its control's widget by DDX_Control while the dialog
// window exists, unbound (and harmless to call) otherwise.
class CWnd {
public:
    virtual ~CWnd() = default;

    // Returns false when the widget is not of the kind this object stands for.
    virtual bool Attach(QWidget* widget);
    QWidget* GetSafeHwnd() const { return m_widget.data(); }

    BOOL EnableWindow(BOOL enable = TRUE);  // returns TRUE if the window was disabled before
    BOOL IsWindowEnabled() const;

private:
    QPointer<QWidget> m_widget;
};

class CButton : public CWnd {
public:
    bool Attach(QWidget* widget) override;
    QPushButton* button() const { return static_cast<QPushButton*>(GetSafeHwnd()); }
};

// A control object for a widget class of the program's own (the dialog creates that widget for
// the control's id); it reaches the widget's own operations through ->.
template <class Widget>
class CControl : public CWnd {
public:
    bool Attach(QWidget* widget) override {
        return dynamic_cast<Widget*>(widget) != nullptr && CWnd::Attach(widget);
    }
    Widget* get() const { return static_cast<Widget*>(GetSafeHwnd()); }
    Widget* operator->() const { return get(); }
    Widget& operator*() const { return *get(); }
};

}  // namespace vantor::platform

#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "platform/device_context.h"
#include "platform/geometry.h"

namespace vantor::controls {

// The title tip's popup: a borderline frame around a client area that keeps its pixels, because
// the tip paints into its client area outside of any paint event, as a client device context
// does. It never takes the focus and never activates.
class TitleTipWindow final : public QWidget {
public:
    TitleTipWindow();

    // The window rectangle (border included) in screen coordinates.
    platform::CRect WindowRect() const;
    platform::CRect ClientRect() const;

    // Moves and sizes the window to rect (screen coordinates): pixels that still fit stay, new
    // ones show the class background.
    void Place(const platform::CRect& rect);
    // Shows the class background over the whole client area.
    void ClearClientArea();

    // A device context on the client area, for one Show call.
    std::unique_ptr<platform::CDC> OpenClientDC();

    QImage& Surface() { return m_surface; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resizeSurface(const QSize& clientSize);

    QImage m_surface;
};

}  // namespace vantor::controls

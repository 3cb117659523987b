#include "overlay/platform/x11/X11WindowShape.h"

#include "overlay/platform/x11/X11Window.h"

#include <QRegion>
#include <QWindow>

namespace lumivale {

X11WindowShape::X11WindowShape(QWindow *window)
    : m_window(window)
{
}

Status X11WindowShape::setDrawnArea(const QList<QRectF> &rects)
{
    const std::optional<X11Window> x11 = X11Window::of(m_window);
    if (!x11)
        return Status::failure(QStringLiteral("the window is not on an X server"));
    QRegion drawn;
    if (!x11->compositorRuns()) {
        for (const QRectF &rect : rects)
            drawn += rect.toAlignedRect();
    }
    // Qt's window mask is the X Shape bounding region, in points; an empty one removes it.
    m_window->setMask(drawn);
    return {};
}

} // namespace lumivale

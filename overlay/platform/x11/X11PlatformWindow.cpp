#include "overlay/platform/x11/X11PlatformWindow.h"

#include "overlay/platform/x11/X11Window.h"

namespace lumivale {

Status X11PlatformWindow::setIgnoreMouseEvents(bool ignore)
{
    auto x11 = X11Window::of(window());
    if (!x11)
        return Status::failure(windowGoneError());
    x11->setInputPassThrough(ignore);
    return {};
}

Status X11PlatformWindow::setClickableAreas(const QList<ClickableRect> &rects)
{
    if (!m_pointer.isXWayland())
        return QtPlatformWindow::setClickableAreas(rects);
    auto x11 = X11Window::of(window());
    if (!x11)
        return Status::failure(windowGoneError());
    const qreal ratio = window()->devicePixelRatio();
    QList<QRect> areas;
    for (const ClickableRect &rect : rects)
        areas.append(
            QRectF(rect.x * ratio, rect.y * ratio, rect.width * ratio, rect.height * ratio).toAlignedRect());
    x11->setInputAreas(areas);
    return {};
}

std::optional<QPointF> X11PlatformWindow::cursorPosition() const
{
    if (const auto native = m_pointer.position())
        return logicalFromNative(*native);
    // Qt asks the same server on its own connection: under XWayland it
    // would answer the stale place this reader has just refused.
    if (m_pointer.connected())
        return std::nullopt;
    return QtPlatformWindow::cursorPosition();
}

} // namespace lumivale

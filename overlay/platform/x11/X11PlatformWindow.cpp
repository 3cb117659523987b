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

std::optional<QPointF> X11PlatformWindow::cursorPosition() const
{
    if (const auto native = m_pointer.position())
        return logicalFromNative(*native);
    return QtPlatformWindow::cursorPosition();
}

} // namespace lumivale

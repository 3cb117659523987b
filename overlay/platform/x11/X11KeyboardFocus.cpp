#include "overlay/platform/x11/X11KeyboardFocus.h"

#include "overlay/QtPlatformWindow.h"
#include "overlay/platform/x11/X11Window.h"

namespace lumivale {

X11KeyboardFocus::X11KeyboardFocus(QWindow *window)
    : m_window(window)
{
}

Status X11KeyboardFocus::take()
{
    std::optional<X11Window> x11 = X11Window::of(m_window);
    if (!x11)
        return Status::failure(windowGoneError());
    // Asked twice in a row, the first answer still names the window to return to.
    if (!x11->hasInputFocus())
        m_previous = x11->focusedWindow();
    m_window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    m_window->requestActivate();
    return {};
}

Status X11KeyboardFocus::giveBack()
{
    std::optional<X11Window> x11 = X11Window::of(m_window);
    if (!x11)
        return Status::failure(windowGoneError());
    m_window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    // After a click into another window the keyboard is already where the
    // user wants it; only a HUD that still has it hands it back.
    if (x11->hasInputFocus())
        x11->focusOther(m_previous);
    m_previous = XCB_WINDOW_NONE;
    return {};
}

} // namespace lumivale

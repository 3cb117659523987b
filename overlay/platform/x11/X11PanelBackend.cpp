/*
 * Translates the panel settings of the PanelBackend interface into Qt window flags and EWMH window
 * states. Setters look the X11 window up afresh through X11Window::of() where they need it and do
 * nothing if there is none. Requests work in one direction: they switch a trait on, and passing
 * the opposite value does not take it away again.
 */
#include "overlay/platform/x11/X11PanelBackend.h"

#include "overlay/QtPlatformWindow.h"
#include "overlay/platform/x11/X11Window.h"

namespace lumivale {

namespace {
// The two behavior bits acted on here; setCollectionBehavior() ignores the rest.
constexpr std::uint64_t canJoinAllSpaces = 1;
constexpr std::uint64_t ignoresCycle = 64;
} // namespace

X11PanelBackend::X11PanelBackend(QWindow *window)
    : m_window(window)
{
}

Status X11PanelBackend::adoptPanelClass()
{
    if (!m_window)
        return Status::failure(windowGoneError());
    if (!X11Window::of(m_window))
        return Status::failure(QStringLiteral("The HUD window is not an X11 window"));
    return {};
}

bool X11PanelBackend::hasNativeWindow() const
{
    return m_window && m_window->handle() && X11Window::of(m_window);
}

std::uint64_t X11PanelBackend::styleMask() const
{
    // Read back from the Qt flag rather than stored, so it follows changes made elsewhere, such as
    // X11KeyboardFocus lifting the refusal while the HUD has the keyboard.
    return m_window && m_window->flags().testFlag(Qt::WindowDoesNotAcceptFocus) ? nonactivatingPanelStyle : 0;
}

void X11PanelBackend::setStyleMask(std::uint64_t mask)
{
    auto x11 = X11Window::of(m_window);
    if (!x11 || !(mask & nonactivatingPanelStyle))
        return;
    m_window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    x11->dropTakeFocusProtocol();
}

void X11PanelBackend::setFloatingPanel(bool floating)
{
    if (floating)
        keepAbove();
}

Status X11PanelBackend::setSharingType(std::uint64_t type)
{
    // Zero asks for exclusion from capture, which is refused with a message for the user; other
    // values succeed without anything being sent.
    if (type == 0) {
        return Status::failure(QStringLiteral(
            "Screen-capture exclusion is not available on X11; the HUD can appear in screen shares"));
    }
    return {};
}

void X11PanelBackend::setCollectionBehavior(std::uint64_t behavior)
{
    auto x11 = X11Window::of(m_window);
    if (!x11)
        return;
    if (behavior & canJoinAllSpaces) {
        x11->addNetWmStates({ "_NET_WM_STATE_STICKY" });
        x11->setOnAllDesktops();
    }
    if (behavior & ignoresCycle)
        x11->addNetWmStates({ "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" });
}

void X11PanelBackend::setLevel(std::int64_t level)
{
    // Levels are not graded: 1 and 100 both just mean "above".
    if (level > 0)
        keepAbove();
}

void X11PanelBackend::orderFrontRegardless()
{
    if (m_window)
        m_window->raise();
}

void X11PanelBackend::keepAbove()
{
    if (auto x11 = X11Window::of(m_window))
        x11->addNetWmStates({ "_NET_WM_STATE_ABOVE" });
}

} // namespace lumivale

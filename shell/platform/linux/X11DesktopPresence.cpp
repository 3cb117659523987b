/*
 * Adds window manager states through X11Window; where X11Window::of() yields nothing, both
 * functions return silently and leave the window as it is.
 */
#include "shell/DesktopPresence.h"

#include "overlay/platform/x11/X11Window.h"

namespace lumivale::platform {

void hideFromTaskbar(QWindow *window)
{
    if (std::optional<X11Window> x11 = X11Window::of(window))
        x11->addNetWmStates({ "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" });
}

void showOnAllWorkspaces(QWindow *window)
{
    if (std::optional<X11Window> x11 = X11Window::of(window))
        x11->setOnAllDesktops();
}

} // namespace lumivale::platform

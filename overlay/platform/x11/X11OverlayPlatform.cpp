#include "overlay/Overlay.h"
#include "overlay/PanelConverter.h"
#include "overlay/platform/x11/X11KeyboardFocus.h"
#include "overlay/platform/x11/X11PanelBackend.h"
#include "overlay/platform/x11/X11PingAnswer.h"
#include "overlay/platform/x11/X11PlatformWindow.h"
#include "overlay/platform/x11/X11WindowShape.h"

namespace lumivale {

OverlayPlatform createOverlayPlatform(QWindow *window)
{
    X11PingAnswer::install();
    auto panel = std::make_unique<X11PanelBackend>(window);
    // Window managers such as i3 honour the states of a window only as they
    // find them at its first map, so the panel hints go on now, as
    // properties; the setup hook asks for them again by message. The one
    // failure on X11 (no capture exclusion) is reported by the setup hook.
    if (!window->isVisible())
        (void)convertToFloatingPanel(*panel);
    return { std::make_unique<X11PlatformWindow>(window), std::move(panel),
        std::make_unique<X11KeyboardFocus>(window), std::make_unique<X11WindowShape>(window) };
}

} // namespace lumivale

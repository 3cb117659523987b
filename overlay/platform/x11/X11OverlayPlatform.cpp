#include "overlay/Overlay.h"
#include "overlay/platform/x11/X11PanelBackend.h"
#include "overlay/platform/x11/X11PlatformWindow.h"

namespace lumivale {

OverlayPlatform createOverlayPlatform(QWindow *window)
{
    return { std::make_unique<X11PlatformWindow>(window), std::make_unique<X11PanelBackend>(window) };
}

} // namespace lumivale

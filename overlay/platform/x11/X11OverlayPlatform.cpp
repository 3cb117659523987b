#include "Overlay.h"
#include "X11PanelBackend.h"
#include "X11PlatformWindow.h"

namespace lumivale {

OverlayPlatform createOverlayPlatform(QWindow *window)
{
    return { std::make_unique<X11PlatformWindow>(window), std::make_unique<X11PanelBackend>(window) };
}

} // namespace lumivale

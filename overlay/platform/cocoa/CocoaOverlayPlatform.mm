#include "CocoaPanelBackend.h"
#include "CocoaPlatformWindow.h"
#include "Overlay.h"

namespace lumivale {

OverlayPlatform createOverlayPlatform(QWindow *window)
{
    return { std::make_unique<CocoaPlatformWindow>(window), std::make_unique<CocoaPanelBackend>(window) };
}

} // namespace lumivale

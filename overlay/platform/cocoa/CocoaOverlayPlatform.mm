#include "overlay/Overlay.h"
#include "overlay/platform/cocoa/CocoaKeyboardFocus.h"
#include "overlay/platform/cocoa/CocoaPanelBackend.h"
#include "overlay/platform/cocoa/CocoaPlatformWindow.h"

namespace lumivale {

OverlayPlatform createOverlayPlatform(QWindow *window)
{
    return { std::make_unique<CocoaPlatformWindow>(window), std::make_unique<CocoaPanelBackend>(window),
        std::make_unique<CocoaKeyboardFocus>(), std::make_unique<CompositedWindowShape>() };
}

} // namespace lumivale

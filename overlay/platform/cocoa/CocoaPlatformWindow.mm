#include "overlay/platform/cocoa/CocoaPlatformWindow.h"

#include "overlay/platform/cocoa/CocoaWindowHandle.h"

namespace lumivale {

Status CocoaPlatformWindow::setIgnoreMouseEvents(bool ignore)
{
    NSWindow *nsWindow = nsWindowOf(window());
    if (!nsWindow)
        return Status::failure(windowGoneError());
    [nsWindow setIgnoresMouseEvents:ignore];
    return {};
}

} // namespace lumivale

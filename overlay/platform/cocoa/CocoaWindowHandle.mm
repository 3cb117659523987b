#include "overlay/platform/cocoa/CocoaWindowHandle.h"

#include <QWindow>
#include <QtGlobal>

namespace lumivale {

NSWindow *nsWindowOf(QWindow *window)
{
    if (!window)
        return nil;
    NSView *view = reinterpret_cast<NSView *>(window->winId());
    NSWindow *nsWindow = [view window];
    if (!nsWindow)
        qFatal("view to be installed in window");
    return nsWindow;
}

} // namespace lumivale

#include "shell/DesktopPresence.h"

#include <QWindow>

#import <AppKit/AppKit.h>

namespace lumivale::platform {

void hideFromTaskbar(QWindow *)
{
    [NSApp setActivationPolicy:NSApplicationActivationPolicyAccessory];
}

void showOnAllWorkspaces(QWindow *window)
{
    NSView *view = reinterpret_cast<NSView *>(window->winId());
    NSWindow *nativeWindow = [view window];
    nativeWindow.collectionBehavior
        = nativeWindow.collectionBehavior | NSWindowCollectionBehaviorCanJoinAllSpaces;
}

} // namespace lumivale::platform

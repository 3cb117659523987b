#pragma once

#import <AppKit/AppKit.h>

class QWindow;

namespace lumivale {

// The NSWindow that holds the Qt window's view; nil when the window is gone.
// A view outside any window is a programming error and ends the process.
NSWindow *nsWindowOf(QWindow *window);

} // namespace lumivale

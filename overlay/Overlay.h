#pragma once

// Entry points of the overlay library for the shell.
//
// At start-up, once the window "main" exists:
//
//     lumivale::ScreenStateManager screenState;      // auto_follow true, position "center"
//     lumivale::ClickThroughManager clickThrough;    // polling_active false, rects empty
//     lumivale::OverlayPlatform platform = lumivale::createOverlayPlatform(&window); // before show()
//     window.show();
//     lumivale::OverlayController overlay(*platform.window, *platform.panel, screenState, clickThrough);
//     overlay.runSetupHook();   // panel conversion, first placement at "center", auto-follow
//
// `overlay` then serves the window commands (it is a WindowCommands). The
// platform objects, the two records and the controller must outlive the event
// loop; the controller's pollers run as timers on the thread that created it
// (the GUI thread).
//
// runSetupHook() converts the window into the floating panel (which fails on
// X11, unable to keep a window out of screen capture; the window still
// becomes keep-above, sticky, absent from taskbar and pager, and never takes
// the keyboard unless `platform.keyboard` is asked to), places it at
// "center" without changing the remembered anchor, and starts the 250 ms
// display-following poll.
//
// createOverlayPlatform() picks the build's backend (X11 on Linux, AppKit on
// macOS), and createGlobalShortcuts() the session's system-wide keys (the
// desktop portal on Wayland, key grabs on X11, hot keys on macOS); the shell
// needs no platform checks of its own.

#include "overlay/ClickThroughManager.h"
#include "overlay/GlobalShortcuts.h"
#include "overlay/KeyboardFocus.h"
#include "overlay/OverlayController.h"
#include "overlay/PanelBackend.h"
#include "overlay/PlatformWindow.h"
#include "overlay/ScreenStateManager.h"
#include "overlay/WindowShape.h"

#include <memory>

class QWindow;

namespace lumivale {

struct OverlayPlatform {
    std::unique_ptr<PlatformWindow> window;
    std::unique_ptr<PanelBackend> panel;
    std::unique_ptr<KeyboardFocus> keyboard;
    std::unique_ptr<WindowShape> shape;
};

// The window, panel and keyboard backends of this build for a QWindow. The
// window must outlive them. Call it before the window is first shown: on X11
// the panel's states must be on the window when it is first mapped.
OverlayPlatform createOverlayPlatform(QWindow *window);

} // namespace lumivale

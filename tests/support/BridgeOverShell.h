#pragma once

#include "client/bridge/MicrophoneProbe.h"
#include "client/bridge/WindowManager.h"
#include "overlay/Overlay.h"
#include "services/OsSystemCommands.h"
#include "shell/CommandDispatcher.h"
#include "shell/ShellDesktopFacilities.h"
#include "shell/UrlOpener.h"
#include "shell/WindowFacility.h"

#include <QWindow>

namespace lumivale::testing {

// The bridge over the program's own command table, window facility and
// overlay for a real window, wired as the program wires them: what the
// screens get when nothing is faked. Built before the window is first shown,
// the panel's states are on it at its first map, as in the program.
struct BridgeOverShell {
    explicit BridgeOverShell(QWindow &window)
        : platform(createOverlayPlatform(&window))
        , facility(&window, *platform.keyboard)
    {
    }

    OverlayPlatform platform;
    ScreenStateManager screenState;
    ClickThroughManager clickThrough;
    OverlayController overlay { *platform.window, *platform.panel, screenState, clickThrough };
    OsSystemCommands system;
    CommandDispatcher dispatcher { overlay, system };
    WindowFacility facility;
    UrlOpener urlOpener;
    // Nothing is grabbed until a test binds a key.
    std::unique_ptr<GlobalShortcuts> shortcuts = createGlobalShortcuts();
    ShellDesktopFacilities desktop { facility, urlOpener, shortcuts.get() };
    SystemMicrophoneProbe microphone;
    WindowManager manager { dispatcher, desktop, microphone };
};

} // namespace lumivale::testing

#pragma once

#include "overlay/AutoFollower.h"
#include "overlay/ClickThroughManager.h"
#include "overlay/ClickThroughPoller.h"
#include "overlay/PanelBackend.h"
#include "overlay/PlatformWindow.h"
#include "overlay/ScreenStateManager.h"
#include "overlay/WindowCommands.h"
#include "overlay/WindowPlacer.h"

namespace lumivale {

// The window commands over one platform window, plus the start-up steps that
// turn the window into the HUD.
class OverlayController : public WindowCommands {
public:
    OverlayController(PlatformWindow &window, PanelBackend &panel, ScreenStateManager &screenState,
        ClickThroughManager &clickThrough);

    // Panel conversion, first placement and auto-follow, in that order; a
    // failed conversion is reported on standard error and start-up goes on.
    void runSetupHook();
    // The panel conversion alone; on X11 it fails, since X11 cannot keep a
    // window out of screen capture.
    Status applyScreenShareInvisibility();

    CommandReply enforceScreenshareInvisibility() override;
    CommandReply setSelectiveClickThrough(bool enabled, const QList<ClickableRect> &rects) override;
    CommandReply setClickThrough(bool ignore) override;
    CommandReply getAvailableMonitors() override;
    CommandReply setScreenPosition(const QString &position) override;
    CommandReply cycleScreen() override;
    CommandReply moveToMonitor(std::size_t monitorIndex, const std::optional<QString> &position) override;
    CommandReply moveToCursorScreen() override;
    CommandReply setAutoFollowScreen(bool enabled) override;
    CommandReply getAutoFollowScreen() override;
    CommandReply minimizeAppWindow() override;
    CommandReply resizeAppWindow(double width, double height) override;
    CommandReply startDraggingWindow() override;
    CommandReply closeAppWindow() override;

private:
    // The first placement; the remembered anchor stays as it is.
    void placeAtCenterOfCurrentDisplay();
    // Places the window on the display it is on now with the given anchor;
    // with no current display it does nothing.
    Status placeOnCurrentDisplay(const QString &anchor);

    PlatformWindow &m_window;
    PanelBackend &m_panel;
    ScreenStateManager &m_screenState;
    ClickThroughManager &m_clickThrough;
    WindowPlacer m_placer;
    AutoFollower m_autoFollower;
    ClickThroughPoller m_clickThroughPoller;
};

} // namespace lumivale

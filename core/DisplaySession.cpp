/*
 * Works out from three environment variables how the HUD should reach the screen, and words the
 * log line and the explanation that go with it. The choice is made from a DisplayEnvironment
 * passed in, so it depends on nothing but its argument; applying it is left to the caller.
 */
#include "core/DisplaySession.h"

#include <QtGlobal>

namespace lumivale {

DisplayEnvironment DisplayEnvironment::current()
{
    return { qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"), qgetenv("QT_QPA_PLATFORM") };
}

DisplayPlatformChoice chooseDisplayPlatform(const DisplayEnvironment &environment)
{
    using Kind = DisplayPlatformChoice::Kind;
    // The user's own setting always wins. With a Wayland display, "wayland" or "wayland-egl" is
    // kept but logged with what will not work, while "xcb" is kept without a word.
    if (!environment.qtPlatform.isEmpty()) {
        if (!environment.waylandDisplay.isEmpty() && environment.qtPlatform.startsWith("wayland"))
            return { Kind::AsConfigured,
                QStringLiteral("[Lumivale] QT_QPA_PLATFORM=%1 as set: as a native Wayland window the "
                               "HUD is not kept above other windows, placed, moved with the pointer "
                               "or made click-through")
                    .arg(QString::fromLocal8Bit(environment.qtPlatform)) };
        return {};
    }
    // From here on Qt's platform is unset. WAYLAND_DISPLAY=wayland-0 with DISPLAY=:0 gives
    // ThroughXWayland, the same without DISPLAY gives XWaylandMissing, and no WAYLAND_DISPLAY
    // leaves the choice to Qt.
    if (environment.waylandDisplay.isEmpty())
        return {};
    if (environment.x11Display.isEmpty())
        return { Kind::XWaylandMissing,
            QStringLiteral("[Lumivale] %1 %2")
                .arg(XWaylandMissingText::heading(), XWaylandMissingText::body()) };
    return { Kind::ThroughXWayland,
        QStringLiteral("[Lumivale] Wayland session: the HUD runs through XWayland on DISPLAY=%1 "
                       "(QT_QPA_PLATFORM chooses otherwise)")
            .arg(QString::fromLocal8Bit(environment.x11Display)) };
}

// Tells of the session, not of the platform chosen: it stays true when the HUD runs through
// XWayland.
bool isWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString XWaylandMissingText::heading()
{
    return QStringLiteral("Lumivale needs XWayland.");
}

QString XWaylandMissingText::body()
{
    return QStringLiteral(
        "This is a Wayland session without XWayland (DISPLAY is not set). The HUD stays above your "
        "other windows, follows the pointer and lets clicks through only as an X11 window, so it "
        "cannot start here. Install XWayland (on Debian and Ubuntu: sudo apt install xwayland) and "
        "log in again, or log in to an X11 session (\"GNOME on Xorg\" or \"Plasma (X11)\" on the "
        "login screen).");
}

} // namespace lumivale

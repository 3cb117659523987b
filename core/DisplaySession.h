#pragma once

#include <QByteArray>
#include <QString>

namespace lumivale {

// What the environment says about the desktop session, read before Qt picks
// its platform plugin.
struct DisplayEnvironment {
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray x11Display; // DISPLAY
    QByteArray qtPlatform; // QT_QPA_PLATFORM, as the user set it

    static DisplayEnvironment current();
};

// How the program reaches the screen. The HUD's behaviour (kept above,
// placed, following the pointer, letting clicks through) exists only on X11,
// so a Wayland session is served through its X server, XWayland.
struct DisplayPlatformChoice {
    enum class Kind {
        // Qt's own choice, or the one the user made with QT_QPA_PLATFORM.
        AsConfigured,
        // A Wayland session with XWayland: the xcb platform, on $DISPLAY.
        ThroughXWayland,
        // A Wayland session without XWayland: the HUD cannot work; the
        // program says why and how to get XWayland, then exits.
        XWaylandMissing,
    };
    Kind kind = Kind::AsConfigured;
    // The one line the program logs about its choice; empty when it has nothing to say.
    QString logLine;
};

DisplayPlatformChoice chooseDisplayPlatform(const DisplayEnvironment &environment);

// Whether this is a Wayland session: the HUD then sees the pointer only
// while it is over an X11 window.
bool isWaylandSession();

// The explanation shown when XWayland is missing: a heading and the body text.
struct XWaylandMissingText {
    static QString heading();
    static QString body();
};

} // namespace lumivale

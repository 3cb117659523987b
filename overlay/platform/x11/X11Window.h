#pragma once

#include <QByteArrayList>

#include <xcb/xcb.h>

#include <optional>

class QWindow;

namespace lumivale {

// The X11 side of a Qt window: the EWMH hints and the input shape that Qt
// does not manage the way the HUD needs. The shell's taskbar and workspace
// hints use it too.
class X11Window {
public:
    // No value when the window is gone or the application is not on X11.
    static std::optional<X11Window> of(QWindow *window);

    // Adds _NET_WM_STATE_* atoms, e.g. "_NET_WM_STATE_ABOVE".
    void addNetWmStates(const QByteArrayList &states);
    // Shows the window on every virtual desktop.
    void setOnAllDesktops();
    // On: an empty input region, so clicks and hovering reach the windows
    // beneath. Off: the default region, which follows the window's size.
    void setInputPassThrough(bool passThrough);

private:
    X11Window(xcb_connection_t *connection, xcb_window_t window, bool mapped);

    xcb_atom_t atom(const char *name) const;
    bool windowManagerRuns() const;
    // A mapped window under a window manager asks it for state changes; an
    // unmapped one, or one with no manager, holds them as properties.
    bool asksWindowManager() const;
    void sendToWindowManager(const char *messageType, const std::uint32_t (&data)[5]);

    xcb_connection_t *m_connection;
    xcb_window_t m_window;
    bool m_mapped;
};

} // namespace lumivale

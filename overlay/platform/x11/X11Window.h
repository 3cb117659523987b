#pragma once

#include <QByteArrayList>
#include <QList>
#include <QRect>

#include <xcb/xcb.h>

#include <optional>

class QWindow;

namespace lumivale {

// The X11 side of a Qt window: the EWMH hints, the input shape and the
// keyboard focus that Qt does not manage the way the HUD needs.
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
    // Clicks land only on these areas, in the window's pixels; none: on nothing.
    void setInputAreas(const QList<QRect> &areas);
    // Drops WM_TAKE_FOCUS from WM_PROTOCOLS: with it, a window that refuses
    // input in its WM_HINTS still asks to be offered the focus.
    void dropTakeFocusProtocol();

    // Whether a compositing manager runs: it owns the selection _NET_WM_CM_S0.
    bool compositorRuns() const;

    // Whether the keyboard goes to this window now.
    bool hasInputFocus() const;
    // The window the keyboard goes to: the manager's active window, or the
    // server's input focus when no manager runs. None when it is nobody's.
    xcb_window_t focusedWindow() const;
    // Gives the keyboard to another window, as a pager would ask for it, so
    // that the window manager's focus-stealing rules let it through.
    void focusOther(xcb_window_t other);
    // Gives the keyboard straight back to `other`, which had it a moment ago:
    // set at once, so that the keys typed next already go there, and told to
    // the window manager, so that its active window agrees.
    void returnFocus(xcb_window_t other);
    // Sends a key event that came to this window on to `other`, as if typed there.
    void forwardKey(const xcb_key_press_event_t &event, xcb_window_t other);
    // The window manager's active window; none without a manager.
    xcb_window_t activeWindow() const;

    xcb_window_t id() const { return m_window; }
    xcb_window_t root() const;
    xcb_atom_t atom(const char *name) const;

private:
    X11Window(xcb_connection_t *connection, xcb_window_t window, bool mapped);

    bool isViewable(xcb_window_t window) const;
    // The root's _NET_ACTIVE_WINDOW as set, none included; nothing when unset.
    std::optional<xcb_window_t> activeWindowProperty() const;
    QList<xcb_atom_t> atomList(xcb_atom_t property) const;
    xcb_window_t inputFocus() const;
    bool windowManagerRuns() const;
    // A mapped window under a window manager asks it for state changes; an
    // unmapped one, or one with no manager, holds them as properties.
    bool asksWindowManager() const;
    void sendToWindowManager(xcb_window_t about, const char *messageType, const std::uint32_t (&data)[5]);

    xcb_connection_t *m_connection;
    xcb_window_t m_window;
    bool m_mapped;
};

} // namespace lumivale

#pragma once

#include <QPoint>
#include <QSet>

#include <xcb/xcb.h>

#include <optional>

namespace lumivale {

// Reads the pointer position on a connection of its own to $DISPLAY. The click-through
// poll asks forty times a second; on Qt's connection each answer would also
// wake Qt's event reader thread, which doubles the cost of an idle HUD.
//
// XWayland learns where the pointer is only while it is over one of its own
// windows; elsewhere it keeps answering the last place it saw. It then
// reports the pointer on the bare root, which it never shows, or, after a
// click went through a hole in a window's shape, on whatever X window lay
// beneath in its own stacking: under GNOME a full-screen "guard" window that
// no one sees. So the position counts only over a window someone sees: a
// managed one (WM_STATE on it or its client) or a pop-up (override-redirect).
class X11PointerReader {
public:
    X11PointerReader();
    ~X11PointerReader();
    X11PointerReader(const X11PointerReader &) = delete;
    X11PointerReader &operator=(const X11PointerReader &) = delete;

    // Whether the X server answers at all.
    bool connected() const { return m_root != XCB_NONE; }
    // Whether the server is XWayland, which sees the pointer only over X11 windows.
    bool isXWayland() const { return m_xwayland; }

    // In the desktop's pixels; no value when the server cannot be reached or
    // does not know where the pointer is.
    std::optional<QPoint> position() const;

private:
    bool isShownWindow(xcb_window_t window) const;
    bool hasWmState(xcb_window_t window) const;

    xcb_connection_t *m_connection;
    xcb_atom_t m_wmState = XCB_NONE;
    // Top-level windows found shown under the pointer.
    mutable QSet<xcb_window_t> m_shown;
    xcb_window_t m_root = XCB_NONE;
    bool m_xwayland = false;
};

} // namespace lumivale

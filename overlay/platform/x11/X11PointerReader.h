#pragma once

#include <QPoint>

#include <xcb/xcb.h>

#include <optional>

namespace lumivale {

// Reads the pointer position on a connection of its own to $DISPLAY. The click-through
// poll asks forty times a second; on Qt's connection each answer would also
// wake Qt's event reader thread, which doubles the cost of an idle HUD.
class X11PointerReader {
public:
    X11PointerReader();
    ~X11PointerReader();
    X11PointerReader(const X11PointerReader &) = delete;
    X11PointerReader &operator=(const X11PointerReader &) = delete;

    // In the desktop's pixels; no value when the server cannot be reached.
    std::optional<QPoint> position() const;

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
};

} // namespace lumivale

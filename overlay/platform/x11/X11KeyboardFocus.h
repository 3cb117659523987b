#pragma once

#include "overlay/KeyboardFocus.h"

#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

namespace lumivale {

// Keyboard on demand for a window that otherwise refuses the focus (input
// hint False, Qt::WindowDoesNotAcceptFocus): take() lifts the refusal and
// activates the window; giveBack() restores it and asks the window manager
// to activate the window that was active before.
class X11KeyboardFocus : public KeyboardFocus {
public:
    explicit X11KeyboardFocus(QWindow *window);

    Status take() override;
    Status giveBack() override;

private:
    QPointer<QWindow> m_window;
    xcb_window_t m_previous = XCB_WINDOW_NONE;
};

} // namespace lumivale

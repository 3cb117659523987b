#pragma once

#include "overlay/KeyboardFocus.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

namespace lumivale {

// Keyboard on demand for a window that otherwise refuses the focus (input
// hint False, Qt::WindowDoesNotAcceptFocus): take() lifts the refusal and
// activates the window; giveBack() restores it and asks the window manager
// to activate the window that was active before.
//
// Some window managers (i3 among them) hand the window the keyboard all the
// same, on hover or on a click. Focus that arrives while nothing asked for it
// goes straight back to the window the manager had active before, which is
// followed from the root window's _NET_ACTIVE_WINDOW; a key that reaches
// the window meanwhile is sent on to it.
class X11KeyboardFocus : public KeyboardFocus, private QAbstractNativeEventFilter {
public:
    explicit X11KeyboardFocus(QWindow *window);
    ~X11KeyboardFocus() override;

    Status take() override;
    Status giveBack() override;

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void noteActiveWindow();
    bool focusArrived(const xcb_focus_in_event_t &event);
    bool keyArrived(const xcb_key_press_event_t &event);

    QPointer<QWindow> m_window;
    xcb_window_t m_previous = XCB_WINDOW_NONE;
    bool m_wanted = false;
    // What the window manager last made active other than this window; none
    // when the keyboard went to no window it can name.
    xcb_window_t m_lastOther = XCB_WINDOW_NONE;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_activeWindowAtom = XCB_ATOM_NONE;
};

} // namespace lumivale

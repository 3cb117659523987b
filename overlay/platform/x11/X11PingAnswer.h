#pragma once

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

namespace lumivale {

// Answers a window manager's _NET_WM_PING as EWMH asks: the message sent back
// to the root window with the mask of every root window message,
// SubstructureNotify | SubstructureRedirect. Qt 6.4's xcb plugin sends it with
// StructureNotify instead of SubstructureNotify, so a manager that listens for
// the answer without holding the redirect never hears it and takes the HUD
// for hung. The answer comes from the event loop, as it must: a blocked loop
// still goes unanswered.
class X11PingAnswer final : public QAbstractNativeEventFilter {
public:
    // Installs the application's one answerer; later calls do nothing. Does
    // nothing off X11.
    static void install();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    X11PingAnswer(xcb_connection_t *connection);

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_protocols;
    xcb_atom_t m_ping;
};

} // namespace lumivale

/*
 * Replies to _NET_WM_PING messages from the window manager through a native event filter.
 * install() creates the single instance, whose constructor looks up the atoms; from then on
 * nativeEventFilter() picks pings out of the event stream, sends them back to the root window and
 * hides them from Qt. Other events pass through untouched.
 */
#include "overlay/platform/x11/X11PingAnswer.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace lumivale {

namespace {

// Waits for the server's reply. The atom is created if it does not exist yet; a failed request
// gives XCB_ATOM_NONE, which the event filter has to rule out before trusting a match.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

X11PingAnswer::X11PingAnswer(xcb_connection_t *connection)
    : m_connection(connection)
    , m_root(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
    , m_protocols(atom(connection, "WM_PROTOCOLS"))
    , m_ping(atom(connection, "_NET_WM_PING"))
{
}

void X11PingAnswer::install()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Returning before the statics are initialised leaves a later call, made once the application
    // exists, free to install the filter.
    if (!x11)
        return;
    static X11PingAnswer answer(x11->connection());
    // Initialised once like the object above it, so repeated calls do not register the filter
    // again.
    static const bool installed = [] {
        qGuiApp->installNativeEventFilter(&answer);
        return true;
    }();
    (void)installed;
}

bool X11PingAnswer::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *ping = static_cast<const xcb_client_message_event_t *>(message);
    // Our own answer, should it come back by the root window, is no ping.
    if (ping->format != 32 || ping->type != m_protocols || ping->data.data32[0] != m_ping
        || ping->window == m_root || m_ping == XCB_ATOM_NONE)
        return false;
    // The copy keeps the ping's data, by which the manager recognises its own ping and the window
    // meant; only the addressee changes. Setting the type anew also clears the sent-event bit, so
    // 161 becomes 33.
    xcb_client_message_event_t answer = *ping;
    answer.response_type = XCB_CLIENT_MESSAGE;
    answer.window = m_root;
    xcb_send_event(m_connection, 0, m_root,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char *>(&answer));
    // Without the flush the answer could wait in xcb's output buffer until something else is sent.
    xcb_flush(m_connection);
    // Answered once: Qt's own answer, with its other mask, would be a second.
    return true;
}

} // namespace lumivale

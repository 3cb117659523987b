/*
 * Reads and changes window properties, input shape and keyboard focus with raw xcb requests on
 * Qt's own connection. Objects come from of(), which captures the native id and whether the window
 * is visible at that moment. State changes take one of two paths: a client message to the root
 * when the window is mapped and a manager runs, otherwise a direct property write. Reads wait for
 * a reply and treat a missing one as absent, while the methods that change something flush before
 * returning, since Qt's event loop may not send the requests soon.
 */
#include "overlay/platform/x11/X11Window.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/shape.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace lumivale {

namespace {

// These four numbers are fixed by the EWMH specification for the data of its client messages.
constexpr std::uint32_t netWmStateAdd = 1;
constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
constexpr std::uint32_t sourceIsApplication = 1;
constexpr std::uint32_t sourceIsPager = 2;

template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_window_t rootOf(xcb_connection_t *connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

} // namespace

std::optional<X11Window> X11Window::of(QWindow *window)
{
    if (!window)
        return std::nullopt;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return std::nullopt;
    // winId() creates the native window if there is none yet. Visibility is copied, not tracked,
    // so an object obtained before a show or hide would choose the wrong path afterwards.
    return X11Window(x11->connection(), static_cast<xcb_window_t>(window->winId()), window->isVisible());
}

X11Window::X11Window(xcb_connection_t *connection, xcb_window_t window, bool mapped)
    : m_connection(connection)
    , m_window(window)
    , m_mapped(mapped)
{
}

xcb_atom_t X11Window::atom(const char *name) const
{
    const auto cookie = xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool X11Window::windowManagerRuns() const
{
    const auto cookie = xcb_get_property(
        m_connection, 0, rootOf(m_connection), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1);
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(m_connection, cookie, nullptr), &std::free);
    return reply && xcb_get_property_value_length(reply.get()) > 0;
}

bool X11Window::asksWindowManager() const
{
    return m_mapped && windowManagerRuns();
}

// The event names the window it is about but is sent to the root, where the substructure masks
// deliver it to the window manager. Nothing is flushed here, so callers can queue several messages
// and must flush themselves.
void X11Window::sendToWindowManager(
    xcb_window_t about, const char *messageType, const std::uint32_t (&data)[5])
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = about;
    event.type = atom(messageType);
    std::memcpy(event.data.data32, data, sizeof data);
    xcb_send_event(m_connection, 0, rootOf(m_connection),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
}

QList<xcb_atom_t> X11Window::atomList(xcb_atom_t property) const
{
    // The limit of 64 counts 32-bit units, so at most 64 atoms are read.
    const auto cookie = xcb_get_property(m_connection, 0, m_window, property, XCB_ATOM_ATOM, 0, 64);
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(m_connection, cookie, nullptr), &std::free);
    // A property that is not set comes back with format 0 and so gives an empty list.
    if (!reply || reply->format != 32)
        return {};
    const auto *present = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: 12 bytes make three atoms.
    return QList<xcb_atom_t>(present, present + xcb_get_property_value_length(reply.get()) / 4);
}

xcb_window_t X11Window::inputFocus() const
{
    XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr), &std::free);
    return reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
}

void X11Window::addNetWmStates(const QByteArrayList &states)
{
    const xcb_atom_t netWmState = atom("_NET_WM_STATE");
    if (asksWindowManager()) {
        // Sends one message per state; the 0 after the atom leaves the message's second property
        // slot unused.
        for (const QByteArray &state : states)
            sendToWindowManager(m_window, "_NET_WM_STATE",
                { netWmStateAdd, atom(state.constData()), 0, sourceIsApplication, 0 });
        xcb_flush(m_connection);
        return;
    }

    // Replacing the property would wipe states already on the window, so the present ones are read
    // first and only missing ones appended.
    QList<xcb_atom_t> atoms = atomList(netWmState);
    for (const QByteArray &state : states) {
        const xcb_atom_t added = atom(state.constData());
        if (!atoms.contains(added))
            atoms.append(added);
    }
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, netWmState, XCB_ATOM_ATOM, 32,
        static_cast<std::uint32_t>(atoms.size()), atoms.constData());
    xcb_flush(m_connection);
}

void X11Window::setOnAllDesktops()
{
    // The manager owns this property once the window is mapped, so it is asked; before that, the
    // written value is what it finds when it maps the window.
    if (asksWindowManager()) {
        sendToWindowManager(m_window, "_NET_WM_DESKTOP", { allDesktops, sourceIsApplication, 0, 0, 0 });
    } else {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_DESKTOP"),
            XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    }
    xcb_flush(m_connection);
}

void X11Window::setInputPassThrough(bool passThrough)
{
    if (passThrough) {
        // Zero rectangles set an input region that contains nothing, which differs from having no
        // region set.
        xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
            m_window, 0, 0, 0, nullptr);
    } else {
        // A mask of XCB_NONE removes the region set by either input method, so the server's
        // default applies again.
        xcb_shape_mask(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, m_window, 0, 0, XCB_NONE);
    }
    xcb_flush(m_connection);
}

void X11Window::setInputAreas(const QList<QRect> &areas)
{
    QList<xcb_rectangle_t> rectangles;
    for (const QRect &area : areas)
        rectangles.append({ static_cast<int16_t>(area.x()), static_cast<int16_t>(area.y()),
            static_cast<uint16_t>(area.width()), static_cast<uint16_t>(area.height()) });
    // Unsorted ordering promises the server nothing about the rectangles, so areas may come in any
    // order and overlap. An empty list gives the same empty region as setInputPassThrough(true).
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
        m_window, 0, 0, static_cast<uint32_t>(rectangles.size()), rectangles.constData());
    xcb_flush(m_connection);
}

void X11Window::dropTakeFocusProtocol()
{
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t takeFocus = atom("WM_TAKE_FOCUS");
    QList<xcb_atom_t> atoms = atomList(protocols);
    // Without the protocol in the list there is nothing to write, which also avoids creating an
    // empty property on a window that had none.
    if (atoms.removeAll(takeFocus) == 0)
        return;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, protocols, XCB_ATOM_ATOM, 32,
        static_cast<std::uint32_t>(atoms.size()), atoms.constData());
    xcb_flush(m_connection);
}

bool X11Window::compositorRuns() const
{
    // The S0 suffix names screen 0, so a compositor on another X screen is not noticed.
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, atom("_NET_WM_CM_S0")), nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

bool X11Window::hasInputFocus() const
{
    return inputFocus() == m_window;
}

xcb_window_t X11Window::root() const
{
    return rootOf(m_connection);
}

void X11Window::forwardKey(const xcb_key_press_event_t &event, xcb_window_t other)
{
    xcb_key_press_event_t forwarded = event;
    // The top bit marks events made by a send request. Without clearing it, a synthetic press
    // (0x82) would not equal XCB_KEY_PRESS (2) and would go out with the release mask.
    forwarded.response_type = event.response_type & 0x7f;
    // Only the addressing changes; key code, modifiers and time stay those of the original event.
    forwarded.event = other;
    forwarded.child = XCB_WINDOW_NONE;
    forwarded.same_screen = 1;
    const std::uint32_t mask
        = forwarded.response_type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
    xcb_send_event(m_connection, 0, other, mask, reinterpret_cast<const char *>(&forwarded));
    xcb_flush(m_connection);
}

xcb_window_t X11Window::activeWindow() const
{
    return activeWindowProperty().value_or(XCB_WINDOW_NONE);
}

std::optional<xcb_window_t> X11Window::activeWindowProperty() const
{
    const auto cookie = xcb_get_property(
        m_connection, 0, rootOf(m_connection), atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(m_connection, cookie, nullptr), &std::free);
    // Four bytes are exactly one window id. An id of none stored there is returned as a value,
    // which keeps "no window is active" apart from "the property is not set".
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4)
        return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    return std::nullopt;
}

bool X11Window::isViewable(xcb_window_t window) const
{
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
        &std::free);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

xcb_window_t X11Window::focusedWindow() const
{
    if (windowManagerRuns()) {
        // A stored none is returned as it is. Only an unset property falls through to the server's
        // input focus.
        if (const std::optional<xcb_window_t> active = activeWindowProperty())
            return *active;
    }
    const xcb_window_t focus = inputFocus();
    // Focus that follows the pointer, or rests on the root, belongs to no particular window and so
    // is reported as none.
    if (focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == rootOf(m_connection))
        return XCB_WINDOW_NONE;
    return focus;
}

void X11Window::focusOther(xcb_window_t other)
{
    if (other == XCB_WINDOW_NONE)
        return;
    // Setting the focus behind a running manager would leave its idea of the active window out of
    // step, so it is asked, and the server is told directly only without one.
    if (windowManagerRuns())
        sendToWindowManager(other, "_NET_ACTIVE_WINDOW", { sourceIsPager, XCB_CURRENT_TIME, 0, 0, 0 });
    else
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, other, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

void X11Window::returnFocus(xcb_window_t other)
{
    if (other == XCB_WINDOW_NONE)
        return;
    // Focus set on a window that is not viewable is an error; the manager's
    // message alone then asks for it, and the manager decides.
    if (isViewable(other))
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, other, XCB_CURRENT_TIME);
    // The third value names this window as the requester's active one, so the manager can tell
    // whom the focus is taken from.
    if (windowManagerRuns())
        sendToWindowManager(other, "_NET_ACTIVE_WINDOW", { sourceIsPager, XCB_CURRENT_TIME, m_window, 0, 0 });
    xcb_flush(m_connection);
}

} // namespace lumivale

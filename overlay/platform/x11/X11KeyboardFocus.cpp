#include "overlay/platform/x11/X11KeyboardFocus.h"

#include "overlay/QtPlatformWindow.h"
#include "overlay/platform/x11/X11Window.h"

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

namespace lumivale {

namespace {

// The root window's PropertyNotify tells of a new active window. Qt listens
// for it already; the mask is made sure of, never narrowed.
void hearRootProperties(xcb_connection_t *connection, xcb_window_t root)
{
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr),
        &std::free);
    if (!attributes || (attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE))
        return;
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

} // namespace

X11KeyboardFocus::X11KeyboardFocus(QWindow *window)
    : m_window(window)
{
    const std::optional<X11Window> x11 = X11Window::of(window);
    if (!x11)
        return;
    m_root = x11->root();
    m_activeWindowAtom = x11->atom("_NET_ACTIVE_WINDOW");
    hearRootProperties(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(), m_root);
    noteActiveWindow();
    qGuiApp->installNativeEventFilter(this);
}

X11KeyboardFocus::~X11KeyboardFocus()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

Status X11KeyboardFocus::take()
{
    std::optional<X11Window> x11 = X11Window::of(m_window);
    if (!x11)
        return Status::failure(windowGoneError());
    // Asked twice in a row, the first answer still names the window to return to.
    // A manager that gave the HUD the keyboard unasked may still name the HUD
    // as active while the hand-back is under way: the window before it counts.
    if (!x11->hasInputFocus()) {
        const xcb_window_t focused = x11->focusedWindow();
        m_previous = focused == x11->id() ? m_lastOther : focused;
    }
    m_wanted = true;
    m_window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    m_window->requestActivate();
    return {};
}

Status X11KeyboardFocus::giveBack()
{
    std::optional<X11Window> x11 = X11Window::of(m_window);
    if (!x11)
        return Status::failure(windowGoneError());
    m_wanted = false;
    m_window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    // After a click into another window the keyboard is already where the
    // user wants it; only a HUD that still has it hands it back.
    if (x11->hasInputFocus())
        x11->focusOther(m_previous != XCB_WINDOW_NONE ? m_previous : m_lastOther);
    m_previous = XCB_WINDOW_NONE;
    return {};
}

bool X11KeyboardFocus::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_window || !m_window->handle())
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
        if (change->window == m_root && change->atom == m_activeWindowAtom)
            noteActiveWindow();
        return false;
    }
    case XCB_FOCUS_IN:
        return focusArrived(*static_cast<const xcb_focus_in_event_t *>(message));
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        return keyArrived(*static_cast<const xcb_key_press_event_t *>(message));
    default:
        return false;
    }
}

void X11KeyboardFocus::noteActiveWindow()
{
    const std::optional<X11Window> x11 = X11Window::of(m_window);
    if (!x11)
        return;
    // None counts too: the keyboard was nobody's, or a window the X server
    // cannot name (a Wayland one, under XWayland), and an older window would
    // be the wrong one to hand it to.
    const xcb_window_t active = x11->activeWindow();
    if (active != x11->id())
        m_lastOther = active;
}

bool X11KeyboardFocus::focusArrived(const xcb_focus_in_event_t &event)
{
    // Grabs and the pointer's own focus move no keyboard from the window the user types in.
    if (m_wanted || event.mode == XCB_NOTIFY_MODE_GRAB || event.mode == XCB_NOTIFY_MODE_UNGRAB
        || event.detail == XCB_NOTIFY_DETAIL_POINTER || event.detail == XCB_NOTIFY_DETAIL_INFERIOR)
        return false;
    std::optional<X11Window> x11 = X11Window::of(m_window);
    if (!x11 || event.event != x11->id() || m_lastOther == XCB_WINDOW_NONE)
        return false;
    x11->returnFocus(m_lastOther);
    // The HUD never had the keyboard as far as its screens know.
    return true;
}

bool X11KeyboardFocus::keyArrived(const xcb_key_press_event_t &event)
{
    if (m_wanted || m_lastOther == XCB_WINDOW_NONE)
        return false;
    std::optional<X11Window> x11 = X11Window::of(m_window);
    if (!x11 || event.event != x11->id())
        return false;
    // Typed in the moment between an unasked focus and its return: the key
    // belongs to the window the user was typing in.
    x11->forwardKey(event, m_lastOther);
    return true;
}

} // namespace lumivale

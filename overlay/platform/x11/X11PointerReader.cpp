/*
 * Answers where the pointer is through blocking round trips to the X server. The constructor looks
 * up once what later queries need: the root window, the WM_STATE atom and whether the server is
 * XWayland. A position query then reads the root-relative pointer and, under XWayland, keeps it
 * only if the top-level window beneath passes the shown-window test. Windows that passed are
 * remembered, so a pointer resting on one costs a single round trip per query.
 */
#include "overlay/platform/x11/X11PointerReader.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace lumivale {

namespace {

// xcb allocates replies with malloc and hands them to the caller, so free releases them; a null
// reply never reaches the deleter.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

bool hasExtension(xcb_connection_t *connection, const char *name)
{
    const Reply<xcb_query_extension_reply_t> reply(
        xcb_query_extension_reply(connection,
            xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply && reply->present;
}

} // namespace

X11PointerReader::X11PointerReader()
    : m_connection(xcb_connect(nullptr, nullptr))
{
    // xcb_connect returns an object even when it fails, so the destructor can disconnect
    // unconditionally. Leaving early keeps m_root at XCB_NONE, which position() and connected()
    // read as no server.
    if (xcb_connection_has_error(m_connection))
        return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // The 0 creates the atom if nobody has yet, so the number stays right for a window manager
    // started later; 8 is the length of the name.
    const Reply<xcb_intern_atom_reply_t> wmState(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, 8, "WM_STATE"), nullptr),
        &std::free);
    if (wmState)
        m_wmState = wmState->atom;
    // XWayland names its outputs XWAYLAND<n>; from version 23.1 it also has an extension of that name.
    m_xwayland = hasExtension(m_connection, "XWAYLAND");
    const QList<QScreen *> screens = QGuiApplication::screens();
    m_xwayland = m_xwayland || std::any_of(screens.cbegin(), screens.cend(), [](const QScreen *screen) {
        return screen->name().startsWith(QStringLiteral("XWAYLAND"));
    });
}

X11PointerReader::~X11PointerReader()
{
    xcb_disconnect(m_connection);
}

std::optional<QPoint> X11PointerReader::position() const
{
    if (m_root == XCB_NONE)
        return std::nullopt;
    const Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr), &std::free);
    if (!reply)
        return std::nullopt;
    // child is the root's direct child under the pointer, so XCB_NONE here means the bare root.
    if (m_xwayland && (!reply->same_screen || reply->child == XCB_NONE || !isShownWindow(reply->child)))
        return std::nullopt;
    return QPoint(reply->root_x, reply->root_y);
}

bool X11PointerReader::hasWmState(xcb_window_t window) const
{
    // A length of 0 fetches no data: the type alone tells, being XCB_NONE when the property is
    // missing. A window destroyed meanwhile gives a null reply and counts as having no state.
    const Reply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_wmState, XCB_ATOM_ANY, 0, 0), nullptr),
        &std::free);
    return property && property->type != XCB_NONE;
}

bool X11PointerReader::isShownWindow(xcb_window_t window) const
{
    if (m_shown.contains(window))
        return true;
    bool shown = false;
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
        &std::free);
    if (attributes && attributes->override_redirect) {
        shown = true;
    } else if (hasWmState(window)) {
        shown = true;
    } else {
        // A window manager's frame: the client inside carries the state.
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr), &std::free);
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            // Looks one level down only, and stops at the first child with the state.
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()) && !shown; ++i)
                shown = hasWmState(children[i]);
        }
    }
    // Only a shown window is remembered: a new window gets its WM_STATE
    // only once managed. Window ids are reused after a window is destroyed,
    // so the memory is kept small and starts again when full.
    if (shown) {
        // The 65th window found empties the set and becomes its only entry; the others are simply
        // tested again when next met.
        if (m_shown.size() >= 64)
            m_shown.clear();
        m_shown.insert(window);
    }
    return shown;
}

} // namespace lumivale
